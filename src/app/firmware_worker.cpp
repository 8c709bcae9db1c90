#include "app/firmware_worker.h"

#include "app/firmware_tasks.h"
#include "app/hex_image.h"
#include "link/identify.h"

namespace ziv {

std::string_view requiredFirmware(const std::string& identity, const std::string& caption) {
    if (identityContains(identity, kVersion3Identity))
        return kVersion3Target;
    const auto task = findFirmwareTask(caption);
    return task ? task->identityWord : std::string_view();
}

void UpdateMemoMessages::systemReason(const std::string& text) {
    update_.systemReason(text);
    if (startLog_)
        startLog_->append({text});
}

FirmwareCheck ReadThread_UPD::Execute() {
    const std::string identity = c_.link.FirmwareIdentity;
    if (identityContains(identity, kVersion3Identity))
        return runVersion3Update();
    c_.link.opened(&memo_);
    const std::string caption = c_.selectedCaption();
    c_.navigator.showWindow(WindowId::Update);
    c_.update.addLine(update_text::kCurrentVersion + identity);
    c_.update.addLine(update_text::kUserSelect + caption);

    const bool answered = identity != link_text::kMainNoAnswer;
    const auto task = findFirmwareTask(caption);
    if (answered && task && identityContains(identity, task->identityWord)) {
        c_.timers.setTimerRunEnabled(true);
        c_.navigator.hideWindow(WindowId::Update);
        c_.link.close();
        return FirmwareCheck::AlreadyRunning;
    }

    // The image is checked before the ZIV is touched: a bad one must not leave the ZIV
    // in its bootloader with nothing to run. A good one is reported where the upload
    // begins.
    const LoadedHexImage image =
        readHexImage(c_.programFolder / (task ? std::string(task->firmwareFile) : std::string()));
    if (!image.failure.empty()) {
        reportHexImage(image, c_.update);
        reportOutcome(image.failure);
        return failed();
    }

    if (answered) {
        c_.update.addLine(boot_text::kGoToBoot);
        if (!enterBootloader(c_.link))
            c_.update.addLine(boot_text::kFaultAnswer);
    } else {
        c_.update.addLine(boot_text::kPushReset);
    }
    // No device would open at Start: there is nothing to wake, and the memo says why before
    // the wake-up fails.
    if (!c_.link.isOpen() && !c_.openReason.empty())
        c_.update.systemReason(c_.openReason);

    const WakeUpInputs wake{c_.timers, c_.UpdateFiveSecondsElapsed, c_.stop, c_.bootloaderBounds};
    if (!wakeBootloader(c_.link, c_.update, wake))
        return failed();
    c_.update.addLine(boot_text::kUpdateFirmware);
    const std::string outcome = uploadHexImage(image);
    reportOutcome(outcome);
    // The bootloader is left in every case, so that the ZIV runs whatever it now holds.
    const bool running = leaveBootloader(c_.link, c_.update, c_.bootloaderBounds);
    c_.link.close();
    if (outcome == upload_outcome::kUpgradeOk && running)
        return ready(FirmwareCheck::Updated);
    return failed();
}

std::string ReadThread_UPD::uploadHexImage(const LoadedHexImage& image) {
    reportHexImage(image, c_.update);
    if (!image.failure.empty())
        return image.failure;
    return sendHexImage(c_.link, image, c_.update, c_.bootloaderBounds, c_.stop);
}

void ReadThread_UPD::reportOutcome(const std::string& outcome) {
    if (outcome == upload_outcome::kFileFormatError)
        c_.update.addLine(boot_text::kFormatError);
    else if (outcome == upload_outcome::kUpgradeError)
        c_.update.addLine(boot_text::kFlashError);
    else if (outcome == upload_outcome::kUpgradeOk)
        c_.update.addLine(boot_text::kExitBoot);
}

FirmwareCheck ReadThread_UPD::runVersion3Update() {
    c_.link.close();
    c_.navigator.showWindow(WindowId::Update);
    const bool ok = updateVersion3(c_) == v3_result::kOk;
    // EXIT closes the window again before it is enabled for the failure.
    c_.updateExit.finish();
    if (ok) {
        c_.navigator.hideWindow(WindowId::Update);
        c_.update.setGaugeProgress(0);
        c_.timers.setTimerRunEnabled(true);
        return identityContains(c_.link.FirmwareIdentity, kVersion3Target)
                   ? FirmwareCheck::AlreadyRunning
                   : FirmwareCheck::Updated;
    }
    c_.update.setExitEnabled(true);
    c_.navigator.showWindow(WindowId::Main);
    return FirmwareCheck::Failed;
}

FirmwareCheck ReadThread_UPD::ready(FirmwareCheck how) {
    c_.navigator.hideWindow(WindowId::Update);
    c_.timers.setTimerRunEnabled(true);
    return how;
}

FirmwareCheck ReadThread_UPD::failed() {
    c_.link.close();
    c_.update.setExitEnabled(true);
    return FirmwareCheck::Failed;
}

}  // namespace ziv
