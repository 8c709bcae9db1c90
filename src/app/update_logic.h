#pragma once
// The update window: where the firmware check and update report to the operator.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/windows.h"

namespace ziv {

namespace update_text {
inline constexpr char kResetPrompt[] = " Please press the reset button on the ZIV!";
}

// What the window logic and the firmware worker ask of the update window's view. Calls may
// come from the worker's thread.
class UpdateWindowView {
public:
    virtual ~UpdateWindowView() = default;
    virtual void addLine(const std::string& line) = 0;  // Memo_UPDATE
    virtual void clearMemo() = 0;
    virtual void setGaugeMax(std::int64_t max) = 0;  // CGauge_UPD
    virtual void setGaugeProgress(std::int64_t progress) = 0;
    virtual void setExitEnabled(bool enabled) = 0;      // SpeedButton_UPD_EXIT
    virtual void setTimerMsgEnabled(bool enabled) = 0;  // TimerMSG, 200 ms
    virtual void showInformationBox(const std::string& text) = 0;
    // Why the link failed, in the system's words: one line in the memo (the console writes
    // it to standard error). It always comes before the line of the step that failed: a
    // device lost while the worker uses it is reported once, when the link first notices,
    // and a worker left without any open device by Start says why before the wake-up fails.
    virtual void systemReason(const std::string& text) { addLine(text); }
};

// What EXIT means while the firmware worker runs. During the version-3 wait for the reset
// button it cancels the wait; from the end of that wait until the worker is done it does
// nothing (the button is on its way to being disabled); otherwise it closes the window. The
// worker's thread and the user-interface thread settle a click that meets the wait's end
// with one atomic state, so a cancel is either seen by the worker or has no effect.
class UpdateExit {
public:
    enum class Click { Close, CancelledWait, Ignored };

    // User-interface thread: an EXIT click.
    Click click();
    // No worker waits or updates: EXIT would close the window.
    bool idle() const { return state_ == State::Idle; }

    // Worker: the wait begins (EXIT now cancels it).
    void beginWait() { state_ = State::Waiting; }
    bool cancelRequested() const { return state_ == State::Cancelled; }
    // Worker: the wait is over; true when EXIT cancelled it first.
    bool endWait();
    // Worker: the update is over; EXIT closes the window again.
    void finish() { state_ = State::Idle; }

private:
    enum class State { Idle, Waiting, Cancelled, Updating };
    std::atomic<State> state_{State::Idle};
};

class UpdateWindowLogic {
public:
    // `exit`, when given, is shared with the firmware worker that may be waiting.
    UpdateWindowLogic(UpdateWindowView& view, WindowNavigator& navigator,
                      std::shared_ptr<UpdateExit> exit = nullptr)
        : view_(view), navigator_(navigator), exit_(std::move(exit)) {}

    void SpeedButton_UPD_EXITClick();
    // The window manager's close (while EXIT is enabled): what EXIT does, except that it
    // never cancels the wait of a running update.
    void closeRequest();
    void TimerMSGTimer();

    UpdateWindowView& view() { return view_; }

private:
    UpdateWindowView& view_;
    WindowNavigator& navigator_;
    std::shared_ptr<UpdateExit> exit_;
};

}  // namespace ziv
