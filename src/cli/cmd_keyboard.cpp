#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cli/console_view.h"
#include "core/colour.h"
#include "tasks/keyboard/keyboard_logic.h"

namespace ziv::cli {

namespace {

using namespace std::chrono;

// Longest scan the console runs: a day.
constexpr int kMaxSeconds = 86400;

// The keyboard window as console lines: the status and every pair a frame reports.
class ConsoleKeyboardView final : public ConsoleTaskView, public KeyboardWindowView {
public:
    explicit ConsoleKeyboardView(Console& console) : ConsoleTaskView(console) {}

    // Printed when it changes: the window shows the idle text again as a scan starts.
    void setStatus(KeyboardStatus status) override {
        {
            std::lock_guard lock(mutex_);
            if (shown_ && status_ == status)
                return;
            shown_ = true;
            status_ = status;
        }
        console_.line(std::string("Status: ") + statusLook(status).text);
    }
    void setShapeColour(int key, Rgb c) override {
        const keyboard::LinePair p = keyboard::pairOfKey(key);
        console_.answer("(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ") key " +
                        std::to_string(key) + " " + colourName(c) +
                        (c == colour::kBlack ? " (hidden)" : ""));
    }
    void setAllShapesColour(Rgb colour) override {
        console_.line(std::string("All keys ") + colourName(colour));
    }
    // Both ends of a scan give the button its caption back.
    void setStartScanCaption(const std::string& caption) override {
        if (caption != keyboard_text::kStartScan)
            return;
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    void setHideEnabled(bool) override {}
    void setHideChecked(bool) override {}
    void setBuzzerChecked(bool) override {}
    void showNote(const std::string& text) override { console_.line(text); }
    // True when the scan ended by itself within `bound`.
    bool waitForEnd(nanoseconds bound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [this] { return ended_; });
    }
    KeyboardStatus status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    bool shown_ = false;
    KeyboardStatus status_ = KeyboardStatus::Idle;
};

}  // namespace

int runKeyboard(CommandContext& c) {
    const double seconds = c.args.number("--seconds");
    // Written so that NaN fails too.
    if (!(seconds > 0 && seconds <= kMaxSeconds))
        return c.usageError("--seconds " + c.args.text("--seconds") + ": more than 0 and at most " +
                            std::to_string(kMaxSeconds));
    ConsoleKeyboardView view(c.console);
    KeyboardWindowLogic logic(c.driver, view, view);
    if (c.args.has("--buzzer-off"))
        logic.Buzzer_boxClick(true);
    logic.START_SCANClick();
    if (logic.scanState() == ScanState::NONE)
        return kExitFailed;
    if (!view.waitForEnd(duration_cast<nanoseconds>(duration<double>(seconds))))
        logic.stopScan();
    logic.waitForWorker();
    return view.status() == KeyboardStatus::Idle ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
