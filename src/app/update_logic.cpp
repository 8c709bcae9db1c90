#include "app/update_logic.h"

namespace ziv {

void UpdateWindowLogic::SpeedButton_UPD_EXITClick() {
    view_.clearMemo();
    view_.setExitEnabled(false);
    navigator_.hideWindow(WindowId::Update);
}

void UpdateWindowLogic::TimerMSGTimer() {
    view_.setTimerMsgEnabled(false);
    view_.showInformationBox(update_text::kResetPrompt);
}

}  // namespace ziv
