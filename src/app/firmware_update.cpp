/*
 * Checks whether the ZIV already runs the firmware the selected task needs. If it does, the run
 * timer is enabled, the update window is hidden and the link is closed. Otherwise a line says
 * updating is unavailable, and the update fails.
 */
#include "app/firmware_update.h"

#include "app/firmware_tasks.h"
#include "link/identify.h"

namespace ziv {

void ReadThread_UPD::Execute() {
    const std::string identity = c_.link.FirmwareIdentity;
    const std::string caption = c_.selectedCaption();
    c_.navigator.showWindow(WindowId::Update);
    c_.update.addLine(update_text::kCurrentVersion + identity);
    c_.update.addLine(update_text::kUserSelect + caption);

    const auto task = findFirmwareTask(caption);
    // A ZIV that gave no answer never matches, nor does a caption that has no task, such as the
    // selector's prompt.
    if (identity != link_text::kMainNoAnswer && task &&
        identityContains(identity, task->identityWord)) {
        c_.timers.setTimerRunEnabled(true);
        c_.navigator.hideWindow(WindowId::Update);
        c_.link.close();
        return;
    }
    // Re-flashing the ZIV is not available in this build.
    c_.update.addLine("Firmware update is not available yet.");
    failed();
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
