#include "sim/ene_kb90.h"

#include "sim/ene_firmware.h"
#include "sim/firmware.h"

namespace ziv::sim {

namespace {

constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusLost = 0x65;
constexpr std::uint8_t kNoController = 0xFF;
constexpr std::uint8_t kAck = 0x00;

// The ZENTAB board's answer bytes; the third byte carries nothing the PC reads.
constexpr std::uint8_t kBoardBit6 = 0x40;
constexpr std::uint8_t kBoardBit1 = 0x02;
constexpr std::uint8_t kBoardThird = 0x5A;

Kb90PassKind passFor(Kb90Chip& chip, bool writing) {
    if (!chip.pass) {
        chip.pass = writing ? Kb90PassKind::Write
                            : (chip.lastPassWasWrite ? Kb90PassKind::Verify : Kb90PassKind::Read);
    }
    return *chip.pass;
}

bool faultHere(const std::optional<Kb90BlockFault>& fault, Kb90PassKind pass, std::uint32_t block) {
    return fault && fault->pass == pass && fault->block == block + 1;
}

// True when the ZIV has just gone silent at this block; nothing is answered from then on.
bool goesSilent(SimZiv& ziv, const Kb90Chip& chip, Kb90PassKind pass) {
    if (!faultHere(chip.silentFrom, pass, chip.block))
        return false;
    ziv.switchPersonality(std::make_unique<SilentPersonality>());
    return true;
}

void endPass(Kb90Chip& chip) {
    chip.lastPassWasWrite = chip.pass == Kb90PassKind::Write;
    chip.pass.reset();
    chip.block = 0;
}

void readBlock(SimZiv& ziv) {
    Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
    const Kb90PassKind pass = passFor(chip, false);
    if (goesSilent(ziv, chip, pass))
        return;
    std::vector<std::uint8_t> answer(Kb90Chip::kBlockSize + 1, 0xFF);
    const bool inFlash = chip.block < Kb90Chip::kBlockCount;
    if (inFlash) {
        const auto first = chip.flash.begin() + chip.block * Kb90Chip::kBlockSize;
        std::copy(first, first + Kb90Chip::kBlockSize, answer.begin());
    }
    const bool lost = !chip.present || !inFlash || faultHere(chip.lostAt, pass, chip.block);
    answer.back() = lost ? kStatusLost : kStatusGood;
    ++chip.block;
    ziv.reply(answer, chip.readBlockTime);
}

// 'W': an acknowledge, then 256 data bytes, then the status once the block is programmed.
class WriteBlock final : public EneCommand {
public:
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        data_.push_back(byte);
        if (data_.size() < Kb90Chip::kBlockSize)
            return false;
        Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
        const bool lost = !chip.present || chip.block >= Kb90Chip::kBlockCount ||
                          faultHere(chip.lostAt, Kb90PassKind::Write, chip.block);
        if (!lost) {
            const std::uint32_t base = chip.block * Kb90Chip::kBlockSize;
            std::copy(data_.begin(), data_.end(), chip.flash.begin() + base);
            if (chip.badByteAt && *chip.badByteAt / Kb90Chip::kBlockSize == chip.block)
                chip.flash[*chip.badByteAt] =
                    static_cast<std::uint8_t>(data_[*chip.badByteAt - base] ^ 0x01);
        }
        ++chip.block;
        const std::uint8_t status[] = {lost ? kStatusLost : kStatusGood};
        ziv.reply(status, chip.writeBlockTime);
        return true;
    }

private:
    std::vector<std::uint8_t> data_;
};

std::unique_ptr<EneCommand> startWrite(SimZiv& ziv) {
    Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
    passFor(chip, true);
    if (goesSilent(ziv, chip, Kb90PassKind::Write))
        return nullptr;
    const std::uint8_t ack[] = {kAck};
    ziv.reply(ack);
    return std::make_unique<WriteBlock>();
}

// 'V' and one more byte: the ZENTAB board's power, query and orientation.
class BoardCommand final : public EneCommand {
public:
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        ZentabBoard& board = ziv.targetLocked<ZentabBoard>();
        switch (byte) {
            case '9': {
                const bool bit6Clear = board.answer == ZentabBoard::Answer::Orientation12 ||
                                       board.answer == ZentabBoard::Answer::BothClear;
                const bool bit1Clear = board.answer == ZentabBoard::Answer::Orientation3132 ||
                                       board.answer == ZentabBoard::Answer::BothClear;
                const std::uint8_t answer[] = {
                    static_cast<std::uint8_t>(bit6Clear ? 0x00 : kBoardBit6),
                    static_cast<std::uint8_t>(bit1Clear ? 0x00 : kBoardBit1), kBoardThird};
                ziv.reply(answer);
                return true;
            }
            case '1':
                board.powered = true;
                break;
            case '0':
                board.powered = false;
                break;
            case '5':
                board.orientation12 = true;
                break;
            case '6':
                board.orientation12 = false;
                break;
            default:
                break;
        }
        const std::uint8_t ack[] = {kAck};
        ziv.reply(ack);
        return true;
    }
};

}  // namespace

Kb90Chip::Kb90Chip() : flash(kb90DemoFlash()) {}

std::vector<std::uint8_t> kb90DemoFlash() {
    std::vector<std::uint8_t> flash(Kb90Chip::kFlashSize);
    for (std::uint32_t i = 0; i < flash.size(); ++i)
        flash[i] = static_cast<std::uint8_t>((i / Kb90Chip::kBlockSize) * 7 + i * 13 + 1);
    return flash;
}

void addKb90Commands(EneFirmware& firmware) {
    firmware.addCommand('v', [](SimZiv& ziv) -> std::unique_ptr<EneCommand> {
        Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
        // Every access starts with the check: the ZIV starts from block 0 again.
        chip.pass.reset();
        chip.block = 0;
        chip.lastPassWasWrite = false;
        const std::uint8_t answer[] = {chip.present ? chip.debugVersion : kNoController};
        ziv.reply(answer);
        return nullptr;
    });
    auto read = [](SimZiv& ziv) -> std::unique_ptr<EneCommand> {
        readBlock(ziv);
        return nullptr;
    };
    firmware.addCommand('R', read);
    firmware.addCommand('N', read);
    firmware.addCommand('W', startWrite);
    firmware.addCommand('X', [](SimZiv& ziv) -> std::unique_ptr<EneCommand> {
        endPass(ziv.targetLocked<Kb90Chip>());
        return nullptr;
    });
    firmware.addCommand('V', [](SimZiv&) -> std::unique_ptr<EneCommand> {
        return std::make_unique<BoardCommand>();
    });
}

}  // namespace ziv::sim
