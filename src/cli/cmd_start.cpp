#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <span>

#include "app/firmware_tasks.h"
#include "app/main_logic.h"
#include "app/update_logic.h"
#include "app/version3_update.h"
#include "cli/console.h"
#include "core/program_folder.h"
#include "core/worker.h"
#include "link/identify.h"

namespace ziv::cli {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTimer5Sec{5000};
constexpr milliseconds kTimerRun{300};
constexpr milliseconds kTimerMsg{200};

// The main and update windows as console lines; the timers run on their own threads.
class ConsoleStartViews final : public MainWindowView,
                                public UpdateWindowView,
                                public WindowNavigator {
public:
    explicit ConsoleStartViews(Console& console) : console_(console) {}
    void bind(MainWindowLogic* main, UpdateWindowLogic* update) {
        main_ = main;
        update_ = update;
    }

    // MainWindowView
    void showErrorBox(const std::string& text) override { console_.errorBox(text); }
    // Serves the main window's refusal and the update window's reset prompt alike.
    void showInformationBox(const std::string& text) override { console_.informationBox(text); }
    void setTimer5SecEnabled(bool on) override {
        if (on)
            timer5Sec_.start(kTimer5Sec, [this] { main_->Timer_5SECTimer(); });
        else
            timer5Sec_.stop();
    }
    void setTimerRunEnabled(bool on) override {
        if (on) {
            runArmed_ = true;
            timerRun_.start(kTimerRun, [this] { main_->Timer_RUNTimer(); });
        } else {
            timerRun_.stop();
        }
    }

    // UpdateWindowView
    void addLine(const std::string& line) override { console_.line(line); }
    // Standard output keeps the memo's lines as the window shows them.
    void systemReason(const std::string& text) override { console_.reason(text); }
    void clearMemo() override {}
    // The update worker sets the maximum as its upload begins, while it alone uses the link:
    // a version-3 ZIV takes its image in blocks, a bootloader counts the image's bytes.
    void setGaugeMax(std::int64_t max) override {
        const bool blocks = identityContains(main_->link().FirmwareIdentity, kVersion3Identity);
        console_.setGaugePhases({0,
                                 {{colour::kBlue, progress_word::kUpdating, 0,
                                   blocks ? static_cast<std::int64_t>(kVersion3BlockSize) : 1}}});
        console_.setGaugeMax(max);
    }
    void setGaugeProgress(std::int64_t progress) override { console_.setGaugeProgress(progress); }
    void setExitEnabled(bool) override {}
    void setTimerMsgEnabled(bool on) override {
        if (on)
            timerMsg_.start(kTimerMsg, [this] { update_->TimerMSGTimer(); });
        else
            timerMsg_.stop();
    }

    // WindowNavigator
    void showWindow(WindowId id) override {
        if (id == WindowId::Update || id == WindowId::Main)
            return;
        std::lock_guard lock(mutex_);
        opened_ = id;
        taskOpened_ = true;
        changed_.notify_all();
    }
    // Waits (bounded) for Timer_RUN to open the task window; returns the window opened.
    std::optional<WindowId> waitForTaskWindow(milliseconds bound) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, bound, [this] { return taskOpened_; });
        if (!taskOpened_)
            return std::nullopt;
        return opened_;
    }
    void hideWindow(WindowId) override {}

    void stopTimers() {
        timer5Sec_.stop();
        timerRun_.stop();
        timerMsg_.stop();
    }

    std::atomic<bool> runArmed_{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool taskOpened_ = false;
    WindowId opened_ = WindowId::Main;
    Console& console_;
    MainWindowLogic* main_ = nullptr;
    UpdateWindowLogic* update_ = nullptr;
    ThreadTimer timer5Sec_;
    ThreadTimer timerRun_;
    ThreadTimer timerMsg_;
};

// The selector's items past its prompt.
std::span<const std::string_view> taskCaptions() {
    return std::span(kMainSelectorItems).subspan(1);
}

// After an update the console has no task window whose own identify would notice a ZIV
// that came back with the wrong firmware, so it asks the ZIV itself. Empty when it answers
// with the task's firmware; otherwise why not.
std::string checkUpdatedFirmware(CommandContext& c, const MainWindowLogic& main) {
    const std::string& caption = c.args.operands[0];
    const std::string_view required = requiredFirmware(main.link().FirmwareIdentity, caption);
    ProgrammerLink probe(*c.driver, link_settings::kMainBufferSize);
    openMainLink(probe);
    probe.close();
    if (identityContains(probe.FirmwareIdentity, required))
        return {};
    const std::string wanted =
        "the firmware for \"" + caption + "\" (\"" + std::string(required) + "\")";
    const std::string& now = probe.FirmwareIdentity;
    if (now == link_text::kMainNoAnswer || now == link_text::kMainNotFound)
        return "after the update the ZIV does not answer (" + now + "), so " + wanted +
               " is not running";
    return "after the update the ZIV runs \"" + now + "\", not " + wanted;
}

}  // namespace

std::string taskCaptionList() {
    std::string list;
    for (std::string_view caption : taskCaptions())
        list += (list.empty() ? "\"" : ", \"") + std::string(caption) + "\"";
    return list;
}

int runStart(CommandContext& c) {
    const std::string& task = c.args.operands[0];
    if (std::ranges::find(taskCaptions(), task) == taskCaptions().end())
        return c.usageError("unknown task '" + task + "' (" + taskCaptionList() + ")");
    ConsoleStartViews views(c.console);
    UpdateWindowLogic update(views, views);
    MainWindowLogic main(MainWindowDeps{c.driver, views, views, views, StartLog(),
                                        firmwareFolder(c.driver->simulated())});
    views.bind(&main, &update);
    main.selectCaption(task);
    main.MAIN_CONNECTClick();
    main.waitForWorker();
    // Timer_RUN opens the task window 300 ms after the worker armed it.
    std::optional<WindowId> opened;
    if (views.runArmed_)
        opened = views.waitForTaskWindow(kTimerRun + milliseconds(2000));
    views.stopTimers();
    if (!opened)
        return kExitFailed;
    if (main.lastFirmwareCheck() == FirmwareCheck::Updated) {
        if (const std::string why = checkUpdatedFirmware(c, main); !why.empty()) {
            c.console.reason("ziv-cli: " + why);
            return kExitFailed;
        }
    }
    c.console.answer("Task window opens: " + std::string(windowClassName(*opened)));
    return kExitOk;
}

}  // namespace ziv::cli
