/*
 * Simulates the ITE2 firmware and the ITE controller through commands registered in IteFirmware's
 * constructor, with all state in the IteChip held in the ZIV's target storage. 'A' selects a
 * register, and 'W' and 'R' write or read it. Register 05 opens and closes a flash command whose
 * bytes arrive through register 08, and closing it runs a write enable or an erase. 'r' streams
 * blocks from readPointer, which a fast read or batch sub-command 3 sets. 'Y' and 'w' program
 * 128-byte chunks, '8' and '9' serve the 8580, and 'S' collects pin settings until "QQ".
 */
#include "sim/ite_controller.h"

#include "sim/firmware.h"
#include "sim/zentab_board.h"

namespace ziv::sim {

namespace {

// The ZIV's answers.
constexpr std::uint8_t kOk = 'o';
constexpr std::uint8_t kBusy = 'e';
constexpr std::uint8_t kPinOk = '+';
constexpr std::uint8_t kPinRefused = '-';
constexpr std::uint8_t kSettingsOk = '*';
constexpr std::uint8_t kDone8580 = 0x7F;
constexpr std::uint8_t kErasing8580 = 0x00;

// The controller's flash interface: register 05 frames a command, 08 carries its bytes.
constexpr std::uint8_t kRegControl = 0x05;
constexpr std::uint8_t kRegData = 0x08;
constexpr std::uint8_t kRegBareAddress = 0x04;
constexpr std::uint8_t kSelect = 0xFD;
constexpr std::uint8_t kDeselect = 0xFE;
constexpr std::uint8_t kOpFastRead = 0x0B;
constexpr std::uint8_t kOpWriteEnable = 0x06;
constexpr std::uint8_t kOpChipErase1 = 0x60;
constexpr std::uint8_t kOpChipErase2 = 0xC7;
constexpr std::uint8_t kOpErase1K = 0xD7;
constexpr std::uint8_t kOpStatus = 0x05;
constexpr std::uint8_t kStatusIdle = 0xFC;
constexpr std::uint8_t kStatusBusy = 0xFD;
constexpr std::uint8_t kStatusOdd = 0xF8;
constexpr std::uint32_t kEraseBlock = 1024;
constexpr std::uint8_t k8580EraseGo = 0x10;
constexpr std::uint16_t kId8580 = 0x8580;

constexpr std::uint32_t kBlock = IteChip::kBlockSize;
constexpr std::uint32_t kChunk = 128;

IteChip& chipOf(SimZiv& ziv) {
    return ziv.targetLocked<IteChip>();
}

// Programming only clears bits, as on a real flash.
void program(IteChip& chip, std::uint32_t address, std::span<const std::uint8_t> data) {
    // Bytes beyond the flash end the loop. With badByteAt set, bit 0 of the value at that address
    // is flipped, so 0x5A is programmed as 0x5B.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        if (a >= chip.flash.size())
            return;
        std::uint8_t value = data[i];
        if (chip.flash.badByteAt && *chip.flash.badByteAt == a)
            value ^= 0x01;
        chip.flash.bytes[a] &= value;
    }
}

void eraseRange(IteChip& chip, std::uint32_t from, std::uint32_t size) {
    // With staysDirty the bytes keep their contents, while callers still clear writeEnabled and
    // count the erase.
    if (chip.flash.staysDirty)
        return;
    for (std::uint32_t a = from; a < from + size && a < chip.flash.size(); ++a)
        chip.flash.bytes[a] = kErasedByte;
}

// The flash command framed by 05=FD ... 05=FE runs when it is closed.
void closeFlashCommand(IteChip& chip) {
    const auto& s = chip.spi;
    if (!s.empty()) {
        // An empty frame just resets. Each erase needs a write enable in an earlier frame and uses
        // it up. For example, D7 01 23 45 gives a = 0x012345 and erases 0x012000 to 0x0123FF.
        if (s[0] == kOpWriteEnable) {
            chip.writeEnabled = true;
        } else if ((s[0] == kOpChipErase1 || s[0] == kOpChipErase2) && chip.writeEnabled) {
            eraseRange(chip, 0, chip.flash.size());
            chip.writeEnabled = false;
        } else if (s[0] == kOpErase1K && s.size() >= 4 && chip.writeEnabled) {
            const std::uint32_t a = (std::uint32_t{s[1]} << 16) | (std::uint32_t{s[2]} << 8) | s[3];
            eraseRange(chip, a - a % kEraseBlock, kEraseBlock);
            // Only 1 KB erases are counted, so busyBlock and badStatusBlock refer to the k-th such
            // erase.
            ++chip.eraseBlockCount;
            chip.writeEnabled = false;
        }
    }
    // Other opcodes, or an erase without write enable, close the frame with no effect.
    chip.spi.clear();
    chip.csLow = false;
}

void writeRegister(IteChip& chip, std::uint8_t value) {
    // On an 8580, writing 0x10 to register 04 erases everything at once and moves reads to the
    // blank-check pass. Register reads then report the erase until 'T' or a completed batch clears
    // erase8580Started.
    if (chip.id == kId8580 && chip.address == kRegBareAddress && value == k8580EraseGo) {
        eraseRange(chip, 0, chip.flash.size());
        if (chip.notBlank8580)
            chip.flash.bytes[0] = 0x00;
        chip.erase8580Started = true;
        chip.pass = FlashPass::BlankCheck;
        return;
    }
    // Register 05: FD starts a fresh frame and drops any unclosed bytes, FE closes and runs it,
    // and other values do nothing.
    if (chip.address == kRegControl) {
        if (value == kSelect) {
            chip.csLow = true;
            chip.spi.clear();
        } else if (value == kDeselect) {
            closeFlashCommand(chip);
        }
    } else if (chip.address == kRegData && chip.csLow) {
        chip.spi.push_back(value);
        // After the opcode, three address bytes and one more byte, the address becomes the stream
        // start, e.g. 0B 00 10 00 xx sets readPointer to 0x001000.
        if (chip.spi.size() == 5 && chip.spi[0] == kOpFastRead)
            chip.readPointer = (std::uint32_t{chip.spi[1]} << 16) |
                               (std::uint32_t{chip.spi[2]} << 8) | chip.spi[3];
    }
}

std::uint8_t readRegister(IteChip& chip) {
    // Registers 00 to 02 always give the ID's high byte, its low byte and the revision.
    switch (chip.address) {
        case 0x00:
            return static_cast<std::uint8_t>(chip.id >> 8);
        case 0x01:
            return static_cast<std::uint8_t>(chip.id & 0xFF);
        case 0x02:
            return chip.revision;
        default:
            break;
    }
    if (chip.erase8580Started)
        return chip.eraseNeverEnds8580 ? kErasing8580 : kDone8580;
    // A status is answered only while the open frame holds just the status opcode. busyBlock is
    // checked before badStatusBlock, both against the number of 1 KB erases done so far.
    if (chip.csLow && chip.spi.size() == 1 && chip.spi[0] == kOpStatus) {
        if (chip.busyBlock && *chip.busyBlock == chip.eraseBlockCount)
            return kStatusBusy;
        if (chip.badStatusBlock && *chip.badStatusBlock == chip.eraseBlockCount)
            return kStatusOdd;
        return kStatusIdle;
    }
    return 0x00;
}

// The batch command: sub-command, total length, then the rest.
class Batch final : public FirmwareCommand {
public:
    // Bytes are sub-command, length, then the rest; the command completes once the collected count
    // reaches the length minus one. A length of 9 completes at the eighth byte, and lengths up to
    // 3 complete right at the length byte.
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        bytes_.push_back(byte);
        if (bytes_.size() < 2 || bytes_.size() + 1 < bytes_[1])
            return false;
        IteChip& chip = chipOf(ziv);
        // Any completed batch ends the 8580 erase's status answers.
        chip.erase8580Started = false;
        std::uint8_t reply = kOk;
        const std::uint8_t sub = bytes_[0];
        // The block is bytes 5 (high) and 7 (low): 0x01 and 0x02 give block 0x0102 and readPointer
        // 0x010200. refuseBatchAtBlock is 1-based, so 1 refuses block 0.
        if (sub == 3 && bytes_.size() >= 9) {
            const std::uint32_t block = (std::uint32_t{bytes_[5]} << 8) | bytes_[7];
            chip.readPointer = block * kBlock;
            if (chip.refuseBatchAtBlock && *chip.refuseBatchAtBlock == block + 1)
                reply = kBusy;
        } else if (sub == 1 && bytes_.size() >= 16) {
            chip.writeAddress8580 =
                (std::uint32_t{bytes_[11]} << 16) | (std::uint32_t{bytes_[13]} << 8) | bytes_[15];
        }
        replyByte(ziv, reply);
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Settings mode: three-byte pin commands until "QQ".
class Settings final : public FirmwareCommand {
public:
    explicit Settings(std::optional<std::uint32_t> refuseAt) : refuseAt_(refuseAt) {}
    // Each pin is two name bytes and a value. A refused triple answers '-' and ends the mode
    // without storing anything. "QQ" is stored and acknowledged, then ends the mode with
    // settingsComplete set.
    bool onByte(SimZiv& ziv, std::uint8_t byte) override {
        triple_.push_back(byte);
        if (triple_.size() < 3)
            return false;
        IteChip& chip = chipOf(ziv);
        const std::string name(triple_.begin(), triple_.begin() + 2);
        triple_.clear();
        if (refuseAt_ && ++count_ == *refuseAt_) {
            replyByte(ziv, kPinRefused);
            return true;
        }
        chip.pins[name] = byte;
        replyByte(ziv, kPinOk);
        if (name == "QQ") {
            chip.settingsComplete = true;
            return true;
        }
        return false;
    }

private:
    std::optional<std::uint32_t> refuseAt_;
    std::uint32_t count_ = 0;
    std::vector<std::uint8_t> triple_;
};

using Start = CommandFirmware::CommandStart;

// Reads 256 bytes from readPointer whatever its alignment, taking the fault of block readPointer /
// 256. Blocks past the flash never fault and read as 0xFF. A Silent fault swaps in a personality
// that answers nothing from then on. Timing follows the current pass: Read after 'T', Verify after
// a chunk or '9' write, BlankCheck after the 8580 erase.
Start readBlock() {
    return [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        IteChip& chip = chipOf(ziv);
        const std::uint32_t block = chip.readPointer / kBlock;
        const FlashPass pass = chip.pass;
        const BlockFault fault =
            block < chip.flash.blockCount() ? chip.flash.fault(pass, block) : BlockFault::None;
        if (fault == BlockFault::Silent) {
            ziv.switchPersonality(std::make_unique<SilentPersonality>());
            return nullptr;
        }
        std::vector<std::uint8_t> out(kBlock + 1, kErasedByte);
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            const std::uint32_t a = chip.readPointer + i;
            if (a < chip.flash.size())
                out[i] = chip.flash.bytes[a];
        }
        out.back() = fault == BlockFault::Lost ? kBusy : kOk;
        chip.readPointer += kBlock;
        ziv.reply(out, chip.flash.timeFor(pass));
        return nullptr;
    };
}

}  // namespace

// 0x8386 gets 192 KB and every other ID 128 KB. Only the flash bytes are replaced, so other
// SimFlash settings stay as they were.
void setIteChip(IteChip& chip, std::uint16_t id) {
    chip.id = id;
    const std::uint32_t size = id == 0x8386 ? 192 * 1024 : 128 * 1024;
    chip.flash.bytes = demoFlashPattern(size, kBlock);
}

IteFirmware::IteFirmware(std::vector<std::uint8_t> identityAnswer)
    : CommandFirmware(std::move(identityAnswer)) {
    // Restarts the counts that the 'A' faults compare against, and sends later reads back to the
    // Read pass.
    addCommand('T', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        IteChip& chip = chipOf(ziv);
        chip.addressesSincePresence = 0;
        chip.idAddresses = 0;
        chip.pass = FlashPass::Read;
        chip.erase8580Started = false;
        if (!chip.presenceSilent)
            replyByte(ziv, kOk);
        return nullptr;
    });
    addCommand(
        'A', collecting(1, [](SimZiv& ziv, const std::vector<std::uint8_t>& b) {
            IteChip& chip = chipOf(ziv);
            ++chip.addressesSincePresence;
            if (b[0] <= 0x02 && chip.busyAtIdAddress && ++chip.idAddresses == *chip.busyAtIdAddress)
                return replyByte(ziv, kBusy);
            if (chip.refuseWriteAt && *chip.refuseWriteAt == chip.addressesSincePresence)
                return replyByte(ziv, kBusy);
            chip.address = b[0];
            replyByte(ziv, kOk);
        }));
    // Writes go to the register chosen by the last accepted 'A', and 'o' comes back even when the
    // write had no effect.
    addCommand('W', collecting(1, [](SimZiv& ziv, const std::vector<std::uint8_t>& b) {
                   writeRegister(chipOf(ziv), b[0]);
                   replyByte(ziv, kOk);
               }));
    addCommand('R', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        replyByte(ziv, readRegister(chipOf(ziv)));
        return nullptr;
    });
    addCommand('r', readBlock());
    addCommand(
        '8', [](SimZiv&) -> std::unique_ptr<FirmwareCommand> { return std::make_unique<Batch>(); });
    // The three bytes are ignored; chunk writing restarts at address 0.
    addCommand('Y', collecting(3, [](SimZiv& ziv, const std::vector<std::uint8_t>&) {
                   IteChip& chip = chipOf(ziv);
                   chip.chunkPointer = 0;
                   chip.chunkCount = 0;
                   replyByte(ziv, kOk);
               }));
    // Chunks fill consecutive 128-byte spans from address 0. A refused chunk leaves the pointer as
    // it was, so a resent chunk lands on the same address. chunkCount only advances while
    // refuseChunk is set. Each answer comes after half a block's write time.
    addCommand('w', collecting(kChunk, [](SimZiv& ziv, const std::vector<std::uint8_t>& b) {
                   IteChip& chip = chipOf(ziv);
                   chip.pass = FlashPass::Verify;
                   if (chip.refuseChunk && *chip.refuseChunk == ++chip.chunkCount)
                       return replyByte(ziv, kBusy);
                   program(chip, chip.chunkPointer, b);
                   chip.chunkPointer += kChunk;
                   replyByte(ziv, kOk, chip.flash.timeFor(FlashPass::Write) / 2);
               }));
    // Programs one 256-byte block at the address from batch sub-command 1. That address is not
    // advanced, so each block needs its own batch.
    addCommand('9', collecting(kBlock, [](SimZiv& ziv, const std::vector<std::uint8_t>& b) {
                   IteChip& chip = chipOf(ziv);
                   chip.pass = FlashPass::Verify;
                   program(chip, chip.writeAddress8580, b);
                   replyByte(ziv, kDone8580, chip.flash.timeFor(FlashPass::Write));
               }));
    // Clears the previous pins first. refusePinAt is copied now, so a later change applies only
    // from the next 'S'.
    addCommand('S', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        IteChip& chip = chipOf(ziv);
        chip.pins.clear();
        chip.settingsComplete = false;
        replyByte(ziv, kSettingsOk);
        return std::make_unique<Settings>(chip.refusePinAt);
    });
    addCommand('3', [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        ziv.reply(zentabDetection(ziv.targetLocked<ZentabBoard>().answer));
        return nullptr;
    });
    // '0' switches power off; '1' and '2' both switch it on.
    for (std::uint8_t power : {'0', '1', '2'}) {
        addCommand(power, [power](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
            chipOf(ziv).powered = power != '0';
            replyByte(ziv, kOk);
            return nullptr;
        });
    }
}

}  // namespace ziv::sim
