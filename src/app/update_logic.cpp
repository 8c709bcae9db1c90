/*
 * Settles EXIT clicks against the worker's wait with one compare-exchange, and carries out the
 * update window's EXIT, close and message-timer actions through its view and navigator. With no
 * UpdateExit shared, EXIT always closes.
 */
#include "app/update_logic.h"

namespace ziv {

UpdateExit::Click UpdateExit::click() {
    State waiting = State::Waiting;
    if (state_.compare_exchange_strong(waiting, State::Cancelled))
        return Click::CancelledWait;
    // A failed exchange leaves the actual state in waiting: Idle closes, while Cancelled or
    // Updating is ignored.
    return waiting == State::Idle ? Click::Close : Click::Ignored;
}

bool UpdateExit::endWait() {
    // Moves to Updating from any state, so a click after this point is ignored.
    return state_.exchange(State::Updating) == State::Cancelled;
}

void UpdateWindowLogic::SpeedButton_UPD_EXITClick() {
    // The worker reports a cancelled wait itself and leaves EXIT to close the window.
    if (exit_ && exit_->click() != UpdateExit::Click::Close)
        return;
    view_.clearMemo();
    view_.setExitEnabled(false);
    navigator_.hideWindow(WindowId::Update);
}

void UpdateWindowLogic::closeRequest() {
    if (exit_ && !exit_->idle())
        return;
    SpeedButton_UPD_EXITClick();
}

void UpdateWindowLogic::TimerMSGTimer() {
    view_.setTimerMsgEnabled(false);
    view_.showInformationBox(update_text::kResetPrompt);
}

}  // namespace ziv
