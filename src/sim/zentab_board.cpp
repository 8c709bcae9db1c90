/*
 * Simulates a board whose state (power, orientation and the answer it gives when queried) lives in
 * the ZIV's typed target storage and is reached through command bytes added to a CommandFirmware.
 * Single-byte commands act at once; two-byte commands register their first byte and hand the next
 * byte to an AfterPrefix that looks up the pair. Every action answers one acknowledge byte except
 * a query, which answers three bytes built by zentabDetection.
 */
#include "sim/zentab_board.h"

#include <algorithm>

#include "sim/command_firmware.h"

namespace ziv::sim {

namespace {

constexpr std::uint8_t kAck = 0x00;
// The answer's detection bits; the third byte carries nothing the PC reads.
constexpr std::uint8_t kBoardBit6 = 0x40;
constexpr std::uint8_t kBoardBit1 = 0x02;
constexpr std::uint8_t kBoardThird = 0x5A;

constexpr std::uint8_t kKb90Prefix = 'V';
constexpr std::uint8_t kNpcePrefix = 'V';

void answerQuery(SimZiv& ziv, const ZentabBoard& board) {
    const auto detection = zentabDetection(board.answer);
    const std::uint8_t answer[] = {detection[0], detection[1], kBoardThird};
    ziv.reply(answer);
}

void perform(SimZiv& ziv, ZentabAction action) {
    // targetLocked needs the ZIV's lock held, which personality code runs under; being target
    // storage, the board keeps its state across personality switches.
    ZentabBoard& board = ziv.targetLocked<ZentabBoard>();
    switch (action) {
        case ZentabAction::Query:
            answerQuery(ziv, board);
            return;
        case ZentabAction::PowerOn:
            board.powered = true;
            break;
        case ZentabAction::PowerOff:
            board.powered = false;
            break;
        case ZentabAction::Orientation12:
            board.orientation12 = true;
            break;
        case ZentabAction::Orientation3132:
            board.orientation12 = false;
            break;
    }
    replyByte(ziv, kAck);
}

// The byte after a prefix picks the command.
class AfterPrefix final : public FirmwareCommand {
public:
    AfterPrefix(std::uint8_t prefix, std::span<const ZentabCommandBytes> commands)
        : prefix_(prefix), commands_(commands) {}
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        const auto it = std::find_if(commands_.begin(), commands_.end(), [&](const auto& c) {
            return c.bytes.size() == 2 && c.bytes[0] == prefix_ && c.bytes[1] == byte;
        });
        // A second byte that matches no command for this prefix is still acknowledged, with no
        // change to the board.
        if (it == commands_.end())
            replyByte(ziv, kAck);
        else
            perform(ziv, it->action);
        return true;
    }

private:
    std::uint8_t prefix_;
    std::span<const ZentabCommandBytes> commands_;
};

}  // namespace

std::array<std::uint8_t, 2> zentabDetection(ZentabBoard::Answer answer) {
    using A = ZentabBoard::Answer;
    // Orientation12 clears bit 6, Orientation3132 clears bit 1, BothClear clears both, and any
    // other answer sets both; e.g. Orientation12 gives {0x00, 0x02}.
    const bool bit6Clear = answer == A::Orientation12 || answer == A::BothClear;
    const bool bit1Clear = answer == A::Orientation3132 || answer == A::BothClear;
    return {static_cast<std::uint8_t>(bit6Clear ? 0x00 : kBoardBit6),
            static_cast<std::uint8_t>(bit1Clear ? 0x00 : kBoardBit1)};
}

void mountZentabBoard(CommandFirmware& firmware, std::span<const ZentabCommandBytes> commands) {
    for (const ZentabCommandBytes& command : commands) {
        const std::uint8_t first = command.bytes.front();
        if (command.bytes.size() == 1) {
            // The action is done as soon as the byte arrives and an empty pointer is returned,
            // unlike the two-byte case, which returns an AfterPrefix for the following byte.
            firmware.addCommand(first, [action = command.action](SimZiv& ziv) {
                perform(ziv, action);
                return std::unique_ptr<FirmwareCommand>();
            });
        } else {
            // The AfterPrefix gets the whole command table and matches only two-byte entries with
            // this prefix.
            firmware.addCommand(first, [first, commands](SimZiv&) {
                return std::make_unique<AfterPrefix>(first, commands);
            });
        }
    }
}

std::span<const ZentabCommandBytes> kb90ZentabCommands() {
    static const ZentabCommandBytes commands[] = {
        {{kKb90Prefix, '9'}, ZentabAction::Query},
        {{kKb90Prefix, '5'}, ZentabAction::Orientation12},
        {{kKb90Prefix, '6'}, ZentabAction::Orientation3132},
        {{kKb90Prefix, '1'}, ZentabAction::PowerOn},
        {{kKb90Prefix, '0'}, ZentabAction::PowerOff},
    };
    return commands;
}

std::span<const ZentabCommandBytes> npceZentabCommands() {
    static const ZentabCommandBytes commands[] = {
        {{'9'}, ZentabAction::Query},
        {{kNpcePrefix, '0'}, ZentabAction::Orientation12},
        {{kNpcePrefix, '1'}, ZentabAction::Orientation3132},
    };
    return commands;
}

}  // namespace ziv::sim
