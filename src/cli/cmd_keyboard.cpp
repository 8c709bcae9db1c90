#include <charconv>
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
constexpr double kMaxSeconds = 86400;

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
        console_.line("(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ") key " +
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

bool parseSeconds(const std::string& text, double& seconds) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return ec == std::errc() && p == text.data() + text.size() && seconds > 0 &&
           seconds <= kMaxSeconds;
}

}  // namespace

int runKeyboard(CommandContext& c) {
    const auto& a = c.args;
    double seconds = 0;
    if (a.size() < 3 || a.size() > 4 || a[0] != "scan" || a[1] != "--seconds" ||
        !parseSeconds(a[2], seconds) || (a.size() == 4 && a[3] != "--buzzer-off"))
        return kExitUsage;
    ConsoleKeyboardView view(c.console);
    KeyboardWindowLogic logic(c.driver, view, view);
    if (a.size() == 4)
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
