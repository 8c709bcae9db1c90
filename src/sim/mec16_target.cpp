/*
 * Simulates the MEC16xx target reached through the ZIV's commands: register reads and writes given
 * as hex text, a bulk read in 1025-byte blocks, and programming in 256-byte pages. addMecCommands
 * puts the shared table into a CommandFirmware. On the CPLD generation the same table is also
 * reachable behind 'M', and the CPLD's one-byte controls sit behind 'J' and 'S'. Flash operations
 * act only when the enable register is 1 and the command register holds the matching code, and
 * erase and program are refused while either protection bit is set. Mec16Chip's stream state ties
 * 'R' or 'W' to the 'N' commands that continue it, with streamIndex counting blocks or pages.
 */
#include "sim/mec16_target.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "sim/firmware.h"

namespace ziv::sim {

namespace {

// Register addresses and the values the flash interface acts on.
constexpr std::uint32_t kRegFlashAddress = 0xFF3904;
constexpr std::uint32_t kRegFlashCommand = 0xFF3908;
constexpr std::uint32_t kRegFlashStatus = 0xFF390C;
constexpr std::uint32_t kRegFlashEnable = 0xFF3910;
constexpr std::uint32_t kRegDisplay = 0xFFFD00;
constexpr std::uint32_t kDisplayValue = 0x00000016;
constexpr std::uint32_t kCommandRead = 0x105;
constexpr std::uint32_t kCommandProgram = 0x106;
constexpr std::uint32_t kCommandErase = 0x107;
// Writing one of these values to the address register starts an erase: of the main area only, or
// of main and info.
constexpr std::uint32_t kEraseMain = 0x00F80000;
constexpr std::uint32_t kEraseMainAndInfo = 0x00FC0000;

// The one-byte answers to a register write, the mark at the end of a read block, and the answers
// to a page.
constexpr std::uint8_t kWriteDone = 0x01;
constexpr std::uint8_t kWriteRefused = 0x00;
constexpr std::uint8_t kBlockGood = 0x01;
constexpr std::uint8_t kBlockBad = 0x00;
constexpr std::uint8_t kPageReady = '.';
constexpr std::uint8_t kPageProgrammed = 'G';
constexpr std::uint8_t kPageRefused = 'E';
constexpr std::uint8_t kControlAnswer = 'K';

// Register commands carry a 6-digit address and, for writes, 8 data digits as well.
constexpr std::size_t kAddressChars = 6;
constexpr std::size_t kDataChars = 8;

// Both upper- and lower-case digits are accepted, and any other character counts as 0 instead of
// failing. "FF3904" gives 0xFF3904, and 8 digits fill all 32 bits.
std::uint32_t hexValue(const std::vector<std::uint8_t>& text, std::size_t from, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        const char c = static_cast<char>(text[i]);
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        v = v * 16 + digit;
    }
    return v;
}

using Table = std::map<std::uint8_t, CommandFirmware::CommandStart>;

// A prefix byte: the next byte picks the command from the prefix's own table.
class Prefixed final : public FirmwareCommand {
public:
    // Keeps a reference to the table, so the table must outlive the command; the static tables
    // below do.
    explicit Prefixed(const Table& table) : table_(table) {}
    // Once a command has been picked, every byte goes to it and its return value is passed on. An
    // unknown second byte, or a command that starts nothing, returns true at once with no answer.
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        if (inner_)
            return inner_->onByte(ziv, byte);
        const auto it = table_.find(byte);
        if (it == table_.end())
            return true;
        inner_ = it->second(ziv);
        return !inner_;
    }

private:
    const Table& table_;
    std::unique_ptr<FirmwareCommand> inner_;
};

// Addresses not listed here read as 0.
std::uint32_t readRegister(Mec16Chip& chip, std::uint32_t address) {
    switch (address) {
        case kRegFlashAddress:
            return chip.flashAddress;
        case kRegFlashCommand:
            return chip.flashCommand;
        case kRegFlashEnable:
            return chip.flashEnable;
        case kRegDisplay:
            return kDisplayValue;
        // Bit 0x10 reflects fwpActive, 0x08 bootLockActive and 0x01 busy. Each busy read uses up
        // one count, so with busyLeft 3 three reads show busy and the fourth is clear. busyForever
        // keeps the count from dropping.
        case kRegFlashStatus: {
            std::uint32_t status =
                (chip.fwpActive ? 0x10u : 0u) | (chip.bootLockActive ? 0x08u : 0u);
            if (chip.busyLeft > 0) {
                status |= 0x01;
                if (!chip.busyForever)
                    --chip.busyLeft;
            }
            return status;
        }
        default:
            return 0;
    }
}

bool protectedChip(const Mec16Chip& chip) {
    return chip.fwpActive || chip.bootLockActive;
}

// Erase needs enable 1, the erase command already written and no protection, so enable and command
// must be written before the address. The value written to the address register then picks main or
// main and info; any other value does nothing.
void startErase(Mec16Chip& chip, std::uint32_t selector) {
    if (chip.flashEnable != 1 || chip.flashCommand != kCommandErase || protectedChip(chip))
        return;
    if (selector != kEraseMain && selector != kEraseMainAndInfo)
        return;
    for (std::uint32_t b = 0; b < chip.main.blockCount(); ++b) chip.main.erase(b);
    if (selector == kEraseMainAndInfo)
        std::fill(chip.info.begin(), chip.info.end(), kErasedByte);
    // With busyForever one busy read is set, and it is never used up.
    chip.busyLeft = chip.busyForever ? 1 : chip.busyReads;
}

void writeRegister(SimZiv& ziv, Mec16Chip& chip, std::uint32_t address, std::uint32_t data) {
    // The refused register takes refusedAfterWrites writes, then refuses. With 2, the first two
    // writes pass and the third answers 0x00 and changes nothing.
    if (chip.refusedRegister == address && chip.writesToRefused++ >= chip.refusedAfterWrites) {
        replyByte(ziv, kWriteRefused);
        return;
    }
    switch (address) {
        case kRegFlashAddress:
            chip.flashAddress = data;
            // Every write to the address register is also an erase attempt; startErase ignores
            // values that are not selectors.
            startErase(chip, data);
            break;
        case kRegFlashCommand:
            chip.flashCommand = data;
            break;
        case kRegFlashEnable:
            chip.flashEnable = data;
            break;
        default:
            break;
    }
    // Writes to unknown addresses are still acknowledged.
    replyByte(ziv, kWriteDone);
}

// One 1025-byte block of the running bulk read, or silence from the faulty block on.
void sendBlock(SimZiv& ziv) {
    // Each call sends the block at streamIndex and advances it, so 'R' sends block 0 and each 'N'
    // sends the next.
    Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
    std::vector<std::uint8_t> answer(Mec16Chip::kBlockSize + 1, kErasedByte);
    // If reading is not enabled, the data still goes out but the block is marked bad.
    const bool readable = chip.flashEnable == 1 && chip.flashCommand == kCommandRead;
    bool good = readable;
    const std::uint32_t index = chip.streamIndex++;
    // The info area is read from its own copy. Past its end, an erased block marked bad is sent.
    if (chip.streamAddress == Mec16Chip::kInfoAddress) {
        const std::size_t at = std::size_t{index} * Mec16Chip::kBlockSize;
        if (at < chip.info.size())
            std::copy_n(chip.info.begin() + static_cast<std::ptrdiff_t>(at), Mec16Chip::kBlockSize,
                        answer.begin());
        else
            good = false;
    } else {
        // Main blocks count on from the start address: address 0x800 at index 2 reads block 2 + 2
        // = 4.
        const std::uint32_t block = chip.streamAddress / Mec16Chip::kBlockSize + index;
        const BlockFault fault = chip.main.fault(FlashPass::Read, block);
        if (fault == BlockFault::Silent) {
            // A silent fault makes the ZIV silent for good, and nothing of this block is sent.
            ziv.switchPersonality(std::make_unique<SilentPersonality>());
            return;
        }
        // A lost block goes out as erased bytes with the bad mark.
        if (fault == BlockFault::Lost) {
            good = false;
        } else {
            const auto cells = chip.main.block(block);
            std::copy(cells.begin(), cells.end(), answer.begin());
        }
    }
    answer.back() = good ? kBlockGood : kBlockBad;
    // The whole block is sent at once, timed with the flash's read time.
    ziv.reply(answer, chip.main.timeFor(FlashPass::Read));
}

// 256 bytes of one page, programmed (bits only cleared, like real flash) and answered.
std::unique_ptr<FirmwareCommand> takePage(SimZiv& ziv) {
    // '.' asks for the page, then its 256 bytes are collected.
    replyByte(ziv, kPageReady);
    return std::make_unique<Collect>(
        Mec16Chip::kPageSize, [](SimZiv& ziv, const std::vector<std::uint8_t>& page) {
            Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
            // Pages land at flashAddress + index·256: with address 0x1000, index 2 writes at
            // 0x1200.
            const std::uint32_t index = chip.streamIndex++;
            const std::size_t at =
                std::size_t{chip.flashAddress} + std::size_t{index} * Mec16Chip::kPageSize;
            // pageRefusedAt counts pages from 1, so a value of 1 refuses the first page. A page
            // that would run past the main flash is refused as well.
            const bool allowed = chip.flashEnable == 1 && chip.flashCommand == kCommandProgram &&
                                 !protectedChip(chip) && chip.pageRefusedAt != index + 1 &&
                                 at + Mec16Chip::kPageSize <= chip.main.bytes.size();
            if (allowed) {
                // AND keeps cleared bits cleared: writing 0xF0 over 0x0F gives 0x00, so raising
                // bits again needs an erase first.
                for (std::size_t i = 0; i < page.size(); ++i) chip.main.bytes[at + i] &= page[i];
            }
            replyByte(ziv, allowed ? kPageProgrammed : kPageRefused,
                      chip.main.timeFor(FlashPass::Write));
        });
}

// The commands both generations give the target, keyed by their (unprefixed) byte.
const Table& mecTable() {
    static const Table table = {
        {'j',
         [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
             Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
             // An absent chip answers four 0xFF bytes.
             const std::array<std::uint8_t, 4> none{0xFF, 0xFF, 0xFF, 0xFF};
             ziv.reply(chip.present ? chip.id : none);
             return nullptr;
         }},
        {'r', collecting(kAddressChars,
                         [](SimZiv& ziv, const std::vector<std::uint8_t>& text) {
                             Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
                             // An absent or silent chip sends no answer at all.
                             if (!chip.present || chip.registersSilent)
                                 return;
                             const std::uint32_t v =
                                 readRegister(chip, hexValue(text, 0, kAddressChars));
                             // The value goes out big-endian and then a 0x00 byte, so 0x16 is sent
                             // as 00 00 00 16 00.
                             const std::uint8_t answer[] = {static_cast<std::uint8_t>(v >> 24),
                                                            static_cast<std::uint8_t>(v >> 16),
                                                            static_cast<std::uint8_t>(v >> 8),
                                                            static_cast<std::uint8_t>(v), 0x00};
                             ziv.reply(answer);
                         })},
        {'w', collecting(kAddressChars + kDataChars,
                         [](SimZiv& ziv, const std::vector<std::uint8_t>& text) {
                             Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
                             if (!chip.present || chip.registersSilent)
                                 return;
                             writeRegister(ziv, chip, hexValue(text, 0, kAddressChars),
                                           hexValue(text, kAddressChars, kDataChars));
                         })},
        {'R', collecting(kAddressChars,
                         [](SimZiv& ziv, const std::vector<std::uint8_t>& text) {
                             // 'R' starts a read stream at the given address and sends block 0 at
                             // once, with no presence check.
                             Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
                             chip.stream = Mec16Chip::Stream::Read;
                             chip.streamAddress = hexValue(text, 0, kAddressChars);
                             chip.streamIndex = 0;
                             sendBlock(ziv);
                         })},
    };
    return table;
}

// The CPLD's own control commands: each answers one byte.
Table controlAnswers(std::initializer_list<std::uint8_t> seconds) {
    Table table;
    for (std::uint8_t second : seconds) {
        table[second] = [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
            replyByte(ziv, kControlAnswer);
            return nullptr;
        };
    }
    return table;
}
const Table& jtagTable() {
    static const Table table = controlAnswers({'X', 'S', '1'});
    return table;
}
const Table& cpldTable() {
    static const Table table = controlAnswers({'R'});
    return table;
}

}  // namespace

// The shared table goes in unprefixed, followed by '1', 'W', 'N', 'X' and '0'. After those come
// either the silent buzzer signals for the direct generation or the prefixes for the CPLD
// generation.
void addMecCommands(CommandFirmware& firmware, bool cpld) {
    for (const auto& [byte, start] : mecTable()) firmware.addCommand(byte, start);
    firmware.addCommand('1', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        replyByte(ziv, kControlAnswer);
        return nullptr;
    });
    // 'W' starts a write stream at page 0 and asks for that page at once.
    firmware.addCommand('W', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
        chip.stream = Mec16Chip::Stream::Write;
        chip.streamIndex = 0;
        return takePage(ziv);
    });
    // 'N' continues whichever stream is running; with no stream it does nothing.
    firmware.addCommand('N', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        Mec16Chip& chip = ziv.targetLocked<Mec16Chip>();
        if (chip.stream == Mec16Chip::Stream::Read)
            sendBlock(ziv);
        else if (chip.stream == Mec16Chip::Stream::Write)
            return takePage(ziv);
        return nullptr;
    });
    // Ends the stream, so a later 'N' is ignored.
    firmware.addCommand('X', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        ziv.targetLocked<Mec16Chip>().stream = Mec16Chip::Stream::None;
        return nullptr;
    });
    // Release: JTAG lines let go; nothing is answered.
    firmware.addCommand('0', [](SimZiv&) -> std::unique_ptr<FirmwareCommand> { return nullptr; });
    if (!cpld) {
        // The direct generation sounds its buzzer without answering.
        for (std::uint8_t signal : {kSuccessSignal, kFailureSignal})
            firmware.addCommand(
                signal, [](SimZiv&) -> std::unique_ptr<FirmwareCommand> { return nullptr; });
        return;
    }
    // Each prefix starts a fresh Prefixed command, so the byte after it picks from that prefix's
    // table.
    firmware.addCommand('M', [](SimZiv&) -> std::unique_ptr<FirmwareCommand> {
        return std::make_unique<Prefixed>(mecTable());
    });
    firmware.addCommand('J', [](SimZiv&) -> std::unique_ptr<FirmwareCommand> {
        return std::make_unique<Prefixed>(jtagTable());
    });
    firmware.addCommand('S', [](SimZiv&) -> std::unique_ptr<FirmwareCommand> {
        return std::make_unique<Prefixed>(cpldTable());
    });
}

}  // namespace ziv::sim
