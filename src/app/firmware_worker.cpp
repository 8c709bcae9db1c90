#include "app/firmware_worker.h"

#include "app/firmware_tasks.h"
#include "app/hex_image.h"
#include "link/identify.h"

namespace ziv {

void ReadThread_UPD::Execute() {
    const std::string identity = c_.link.FirmwareIdentity;
    if (identityContains(identity, kVersion3Identity)) {
        runVersion3Update();
        return;
    }
    const std::string caption = c_.selectedCaption();
    c_.navigator.showWindow(WindowId::Update);
    c_.update.addLine(update_text::kCurrentVersion + identity);
    c_.update.addLine(update_text::kUserSelect + caption);

    if (identity != link_text::kMainNoAnswer) {
        const auto task = findFirmwareTask(caption);
        if (task && identityContains(identity, task->identityWord)) {
            c_.timers.setTimerRunEnabled(true);
            c_.navigator.hideWindow(WindowId::Update);
            c_.link.close();
            return;
        }
        c_.update.addLine(boot_text::kGoToBoot);
        if (!enterBootloader(c_.link))
            c_.update.addLine(boot_text::kFaultAnswer);
    } else {
        c_.update.addLine(boot_text::kPushReset);
    }

    const WakeUpInputs wake{c_.timers, c_.UpdateFiveSecondsElapsed, c_.stopRequested,
                            c_.bootloaderBounds};
    if (!wakeBootloader(c_.link, c_.update, wake)) {
        failed();
        return;
    }
    c_.update.addLine(boot_text::kUpdateFirmware);
    const std::string outcome = uploadHexImage(c_.selectedCaption());
    reportOutcome(outcome);
    // The bootloader is left in every case, so that the ZIV runs whatever it now holds.
    const bool running = leaveBootloader(c_.link, c_.update, c_.bootloaderBounds);
    c_.link.close();
    if (outcome == upload_outcome::kUpgradeOk && running)
        ready();
    else
        failed();
}

std::string ReadThread_UPD::uploadHexImage(const std::string& caption) {
    const auto task = findFirmwareTask(caption);
    const std::filesystem::path file =
        c_.programFolder / (task ? std::string(task->firmwareFile) : std::string());
    const LoadedHexImage image = loadHexImage(file, c_.update);
    if (!image.failure.empty())
        return image.failure;
    return sendHexImage(c_.link, image, c_.update, c_.bootloaderBounds, c_.stopRequested);
}

void ReadThread_UPD::reportOutcome(const std::string& outcome) {
    if (outcome == upload_outcome::kFileFormatError)
        c_.update.addLine(boot_text::kFormatError);
    else if (outcome == upload_outcome::kUpgradeError)
        c_.update.addLine(boot_text::kFlashError);
    else if (outcome == upload_outcome::kUpgradeOk)
        c_.update.addLine(boot_text::kExitBoot);
}

void ReadThread_UPD::runVersion3Update() {
    c_.link.close();
    c_.navigator.showWindow(WindowId::Update);
    if (updateVersion3(c_) == v3_result::kOk) {
        c_.navigator.hideWindow(WindowId::Update);
        c_.update.setGaugeProgress(0);
        c_.timers.setTimerRunEnabled(true);
        return;
    }
    c_.update.setExitEnabled(true);
    c_.navigator.showWindow(WindowId::Main);
}

void ReadThread_UPD::ready() {
    c_.navigator.hideWindow(WindowId::Update);
    c_.timers.setTimerRunEnabled(true);
}

void ReadThread_UPD::failed() {
    c_.link.close();
    c_.update.setExitEnabled(true);
}

}  // namespace ziv
