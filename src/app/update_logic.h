#pragma once
// The update window: where the firmware check and update report to the operator.

#include <cstdint>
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
};

class UpdateWindowLogic {
public:
    UpdateWindowLogic(UpdateWindowView& view, WindowNavigator& navigator)
        : view_(view), navigator_(navigator) {}

    void SpeedButton_UPD_EXITClick();
    void TimerMSGTimer();

    UpdateWindowView& view() { return view_; }

private:
    UpdateWindowView& view_;
    WindowNavigator& navigator_;
};

}  // namespace ziv
