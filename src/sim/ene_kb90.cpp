#include "sim/ene_kb90.h"

#include "sim/ene_firmware.h"
#include "sim/firmware.h"

namespace ziv::sim {

namespace {

constexpr std::uint8_t kCheck = 'v';
constexpr std::uint8_t kReadFirst = 'R';
constexpr std::uint8_t kReadNext = 'N';
constexpr std::uint8_t kWrite = 'W';
constexpr std::uint8_t kEndPass = 'X';

constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusLost = 0x65;
constexpr std::uint8_t kNoController = 0xFF;
constexpr std::uint8_t kAck = 0x00;

// The ZIV tells the passes apart by their commands: a read right after a write pass is the
// verify.
FlashPass passFor(Kb90Chip& chip, bool writing) {
    if (!chip.pass) {
        chip.pass = writing ? FlashPass::Write
                            : (chip.lastPassWasWrite ? FlashPass::Verify : FlashPass::Read);
    }
    return *chip.pass;
}

bool lost(const Kb90Chip& chip, FlashPass pass) {
    return !chip.present || chip.flash.fault(pass, chip.block) == BlockFault::Lost;
}

void endPass(Kb90Chip& chip) {
    chip.lastPassWasWrite = chip.pass == FlashPass::Write;
    chip.pass.reset();
    chip.block = 0;
}

// 256 data bytes and the status; past the end of the flash the data are 0xFF.
void readBlock(SimZiv& ziv) {
    Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
    const FlashPass pass = passFor(chip, false);
    if (goesSilent(ziv, chip.flash, pass, chip.block))
        return;
    std::vector<std::uint8_t> answer(Kb90Chip::kBlockSize + 1, kErasedByte);
    if (chip.block < chip.flash.blockCount()) {
        const auto cells = chip.flash.block(chip.block);
        std::copy(cells.begin(), cells.end(), answer.begin());
    }
    answer.back() = lost(chip, pass) ? kStatusLost : kStatusGood;
    ++chip.block;
    ziv.reply(answer, chip.flash.timeFor(pass));
}

// The status once the block is programmed.
void writeBlock(SimZiv& ziv, const std::vector<std::uint8_t>& data) {
    Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
    const bool failed = lost(chip, FlashPass::Write);
    if (!failed)
        chip.flash.program(chip.block, data);
    ++chip.block;
    replyByte(ziv, failed ? kStatusLost : kStatusGood, chip.flash.timeFor(FlashPass::Write));
}

// 'W': an acknowledge, then 256 data bytes, then the status.
std::unique_ptr<FirmwareCommand> startWrite(SimZiv& ziv) {
    Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
    passFor(chip, true);
    if (goesSilent(ziv, chip.flash, FlashPass::Write, chip.block))
        return nullptr;
    replyByte(ziv, kAck);
    return std::make_unique<Collect>(Kb90Chip::kBlockSize, writeBlock);
}

}  // namespace

std::vector<std::uint8_t> kb90DemoFlash() {
    return demoFlashPattern(Kb90Chip::kFlashSize, Kb90Chip::kBlockSize);
}

void addKb90Commands(CommandFirmware& firmware) {
    firmware.addCommand(kCheck, [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        Kb90Chip& chip = ziv.targetLocked<Kb90Chip>();
        // Every access starts with the check: the ZIV starts from block 0 again.
        chip.pass.reset();
        chip.block = 0;
        chip.lastPassWasWrite = false;
        replyByte(ziv, chip.present ? chip.debugVersion : kNoController);
        return nullptr;
    });
    auto read = [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        readBlock(ziv);
        return nullptr;
    };
    firmware.addCommand(kReadFirst, read);
    firmware.addCommand(kReadNext, read);
    firmware.addCommand(kWrite, startWrite);
    firmware.addCommand(kEndPass, [](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
        endPass(ziv.targetLocked<Kb90Chip>());
        return nullptr;
    });
    mountZentabBoard(firmware, kb90ZentabCommands());
}

}  // namespace ziv::sim
