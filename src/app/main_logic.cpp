/*
 * The main window's behaviour without Qt. A mutex-guarded selector index chooses a firmware task.
 * Start opens the main link through OpenRefusals, so the first refused open is remembered, writes
 * the open to the start log, and then hands a context to a worker thread that runs the firmware
 * check. The two timer handlers each switch their own timer off. The 5-second one raises a flag
 * the worker reads, and the run one swaps the main window for the selected task's window.
 */
#include "app/main_logic.h"

#include "app/firmware_tasks.h"
#include "link/identify.h"

namespace ziv {

// refusals_ wraps d_'s driver and link_ is built on refusals_, so this only works because the
// header declares d_, refusals_ and link_ in that order.
MainWindowLogic::MainWindowLogic(MainWindowDeps deps)
    : d_(std::move(deps)),
      refusals_(*d_.driver),
      link_(refusals_, link_settings::kMainBufferSize) {}

MainWindowLogic::~MainWindowLogic() {
    // The worker's lambda holds this and a context referring to link_ and d_'s views, so it must
    // end before any of them go.
    worker_.stopAndJoin();
}

void MainWindowLogic::setSelectorIndex(int index) {
    std::lock_guard lock(selectorMutex_);
    // Out-of-range indices, such as the -1 a combo box reports when it has no current item, are
    // ignored, which keeps selectedCaption's indexing in bounds.
    if (index >= 0 && index < static_cast<int>(kMainSelectorItems.size()))
        selectorIndex_ = index;
}

int MainWindowLogic::selectorIndex() const {
    std::lock_guard lock(selectorMutex_);
    return selectorIndex_;
}

std::string MainWindowLogic::selectedCaption() const {
    return std::string(kMainSelectorItems[static_cast<std::size_t>(selectorIndex())]);
}

bool MainWindowLogic::selectCaption(const std::string& caption) {
    for (std::size_t i = 0; i < kMainSelectorItems.size(); ++i) {
        if (kMainSelectorItems[i] == caption) {
            setSelectorIndex(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void MainWindowLogic::MAIN_CONNECTClick() {
    // Item 0 is the start-up selection, and Start does nothing until another item is chosen.
    if (selectorIndex() == 0)
        return;
    // The worker owns the main link until it ends; a second Start meanwhile would race it.
    if (worker_.running())
        return;
    // Collects a worker that has already finished before worker_ is started again.
    worker_.join();
    d_.update.clearMemo();

    link_.beginOpen();
    // Cleared just before the open, so that startOpenReason sees only this open's refusals.
    refusals_.forget();
    std::vector<std::string> group = StartLog::banner();
    for (auto& line : openMainLink(link_)) group.push_back(std::move(line));
    const std::string reason = startOpenReason();
    if (!reason.empty())
        group.push_back(reason);
    d_.startLog.append(group);

    // No device found: the log group is already written, and only the error box follows.
    if (link_.FirmwareIdentity == link_text::kMainNotFound) {
        d_.view.showErrorBox(main_text::kNotConnected);
        return;
    }
    // A version-3 ZIV is only served by the version-3 task. Any other selection closes the link so
    // a later Start can open it afresh.
    if (identityContains(link_.FirmwareIdentity, kVersion3Identity) &&
        selectedCaption() != kVersion3Task) {
        d_.view.showInformationBox(main_text::kVersion3Refused);
        link_.close();
        return;
    }
    d_.startLog.append({main_text::kWorkerStart});
    // The caption is read through a lambda, so the worker sees later selector changes. The empty
    // member is the stop token, filled in inside the thread.
    FirmwareWorkerContext context{link_,
                                  d_.update,
                                  d_.navigator,
                                  d_.view,
                                  [this] { return selectedCaption(); },
                                  UpdateFiveSecondsElapsed,
                                  d_.startLog,
                                  d_.programFolder,
                                  {},
                                  *updateExit_};
    context.openReason = reason;
    // The context is copied into a mutable lambda so the thread can set its stop token. lastCheck_
    // is atomic because it is written here and read after the join.
    worker_.start([this, context](std::stop_token stop) mutable {
        context.link.watch(stop);
        context.stop = std::move(stop);
        lastCheck_ = ReadThread_UPD(context).Execute();
    });
}

// The open's real failure: the first device that refused, else one that opened and then
// failed while asked for its identity. A device that only kept silent gives none, and once a
// device has answered the others no longer matter.
std::string MainWindowLogic::startOpenReason() const {
    // Only the no-answer identity has a reason. A found device or kMainNotFound gives empty.
    if (link_.FirmwareIdentity != link_text::kMainNoAnswer)
        return {};
    if (std::string refused = refusals_.first(); !refused.empty())
        return refused;
    return link_.failureReason();
}

void MainWindowLogic::Timer_5SECTimer() {
    // One-shot: the timer switches itself off before raising the flag.
    d_.view.setTimer5SecEnabled(false);
    UpdateFiveSecondsElapsed = true;
}

void MainWindowLogic::Timer_RUNTimer() {
    d_.view.setTimerRunEnabled(false);
    const std::string caption = selectedCaption();
    d_.startLog.append({main_text::kUserSelect + caption, main_text::kGoToApplication});
    const auto task = findFirmwareTask(caption);
    // A caption with no firmware task leaves the main window showing.
    if (!task)
        return;
    d_.navigator.showWindow(task->window);
    d_.navigator.hideWindow(WindowId::Main);
}

}  // namespace ziv
