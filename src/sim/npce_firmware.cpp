// The "NPCE" firmware as the wire shows it: one-letter commands over the NPCE's SPI flash,
// the ZENTAB board, and 'V' commands the board does not know answered with one byte.
#include "sim/command_firmware.h"
#include "sim/npce_flash.h"
#include "sim/nuv_jtag.h"
#include "sim/zentab_board.h"

namespace ziv::sim {

namespace {

constexpr std::uint8_t kFlashId = 'Z';
constexpr std::uint8_t kRead = 'r';
constexpr std::uint8_t kEndRead = '-';
constexpr std::uint8_t kErase = 'e';
constexpr std::uint8_t kBlank = 'x';
constexpr std::uint8_t kWrite = 'w';
constexpr std::uint8_t kEndWrite = 0x07;

constexpr std::uint8_t kReady = '*';
constexpr std::uint8_t kDone = 1;
constexpr std::uint8_t kFailed = 0;
constexpr std::uint8_t kSecondByte = 0x00;
constexpr std::uint8_t kAck = 0x00;

void answerStatus(SimZiv& ziv, std::uint8_t status,
                  std::chrono::microseconds delay = std::chrono::microseconds{0}) {
    const std::uint8_t answer[] = {status, kSecondByte};
    ziv.reply(answer, delay);
}

std::unique_ptr<FirmwareCommand> flashId(SimZiv& ziv) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    // Every access starts with the identifier: the ZIV starts from the flash's start again.
    chip.readBlock = 0;
    chip.page = 0;
    chip.lastPassWasWrite = false;
    ziv.reply(chip.id);
    return nullptr;
}

std::unique_ptr<FirmwareCommand> readBlock(SimZiv& ziv) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    const FlashPass pass = chip.lastPassWasWrite ? FlashPass::Verify : FlashPass::Read;
    if (goesSilent(ziv, chip.flash, pass, chip.readBlock))
        return nullptr;
    std::vector<std::uint8_t> answer(NpceChip::kReadBlockSize, kErasedByte);
    const std::size_t at = std::size_t{chip.readBlock} * NpceChip::kReadBlockSize;
    if (at < chip.flash.bytes.size())
        std::copy_n(chip.flash.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    NpceChip::kReadBlockSize, answer.begin());
    ++chip.readBlock;
    ziv.reply(answer, chip.flash.timeFor(FlashPass::Read));
    return nullptr;
}

std::unique_ptr<FirmwareCommand> endOfRead(SimZiv& ziv) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    chip.readBlock = 0;
    chip.lastPassWasWrite = false;
    answerStatus(ziv, chip.endOfReadStatus);
    return nullptr;
}

std::unique_ptr<FirmwareCommand> erase(SimZiv& ziv) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    if (goesSilent(ziv, chip.flash, FlashPass::Erase, 0))
        return nullptr;
    if (!chip.eraseFails) {
        for (std::uint32_t p = 0; p < chip.flash.blockCount(); ++p) chip.flash.erase(p);
    }
    chip.page = 0;
    answerStatus(ziv, chip.eraseFails ? kFailed : kDone, chip.flash.timeFor(FlashPass::Erase));
    return nullptr;
}

std::unique_ptr<FirmwareCommand> blankCheck(SimZiv& ziv) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    if (goesSilent(ziv, chip.flash, FlashPass::BlankCheck, 0))
        return nullptr;
    bool blank = true;
    for (std::uint32_t p = 0; p < chip.flash.blockCount() && blank; ++p)
        blank = chip.flash.isBlank(p);
    answerStatus(ziv, blank ? kDone : kFailed);
    return nullptr;
}

// The status once the page is programmed.
void programPage(SimZiv& ziv, const std::vector<std::uint8_t>& data) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    const bool failed = chip.flash.fault(FlashPass::Write, chip.page) == BlockFault::Lost;
    if (!failed)
        chip.flash.program(chip.page, data);
    ++chip.page;
    replyByte(ziv, failed ? kFailed : kDone, chip.flash.timeFor(FlashPass::Write));
}

// 'w': the ready byte, then 256 data bytes, then the status.
std::unique_ptr<FirmwareCommand> writePage(SimZiv& ziv) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    if (goesSilent(ziv, chip.flash, FlashPass::Write, chip.page))
        return nullptr;
    // Out of step: the ZIV takes no data after a ready byte other than '*'.
    if (chip.notReadyAt && *chip.notReadyAt == chip.page + 1) {
        replyByte(ziv, chip.notReadyByte);
        return nullptr;
    }
    replyByte(ziv, kReady);
    return std::make_unique<Collect>(NpceChip::kPageSize, programPage);
}

std::unique_ptr<FirmwareCommand> endOfWrite(SimZiv& ziv) {
    NpceChip& chip = ziv.targetLocked<NpceChip>();
    chip.page = 0;
    chip.readBlock = 0;
    chip.lastPassWasWrite = true;
    replyByte(ziv, kAck);
    return nullptr;
}

class NpceFirmware final : public CommandFirmware {
public:
    explicit NpceFirmware(std::vector<std::uint8_t> identityAnswer)
        : CommandFirmware(std::move(identityAnswer)) {
        addCommand(kFlashId, flashId);
        addCommand(kRead, readBlock);
        addCommand(kEndRead, endOfRead);
        addCommand(kErase, erase);
        addCommand(kBlank, blankCheck);
        addCommand(kWrite, writePage);
        addCommand(kEndWrite, endOfWrite);
        // '9' and the 'V' commands; 'V' with a byte the board does not know (the finish
        // command 'V','2') is acknowledged.
        mountZentabBoard(*this, npceZentabCommands());
        // The same firmware reaches a Nuvoton EC over JTAG when the ZIV has no CPLD.
        addNuvJtagCommands(*this);
    }
};

}  // namespace

std::vector<std::uint8_t> npceDemoFlash() {
    return demoFlashPattern(NpceChip::kFlashSize, NpceChip::kPageSize);
}

std::unique_ptr<Personality> makeNpceFirmware(std::vector<std::uint8_t> identityAnswer) {
    return std::make_unique<NpceFirmware>(std::move(identityAnswer));
}

}  // namespace ziv::sim
