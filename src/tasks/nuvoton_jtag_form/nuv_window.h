/*
 * Declares the Nuvoton JTAG window as both a task window and the NuvFormView that
 * NuvJtagWindowLogic drives. The window owns the logic through logic_, and its widgets are public
 * raw pointers.
 */
#pragma once
// TForm_NUVOTON_JTAG: the Nuvoton JTAG window, a thin Qt view over NuvJtagWindowLogic.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "gui/gauge.h"
#include "gui/memo.h"
#include "gui/task_window.h"
#include "tasks/nuvoton_jtag_form/nuv_logic.h"

namespace ziv::gui {

class TForm_NUVOTON_JTAG final : public TaskWindow, public NuvFormView {
public:
    TForm_NUVOTON_JTAG(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator);
    ~TForm_NUVOTON_JTAG() override;

    // Dereferences logic_ without a check, so the logic is reachable only while logic_ holds an
    // object.
    NuvJtagWindowLogic& logic() { return *logic_; }

    void setMessageTimerEnabled(bool enabled) override;
    void clearCounterText() override;

    ColourGauge* CGauge_progrss;
    QPushButton* BitBtn_EXIT_NUV;
    Memo* Memo_NUV_JTAG;
    QPushButton* BitBtn_SETTINGS;
    QCheckBox* CheckBox1;
    QPushButton* BitBtn_CONNECT;
    QPushButton* BitBtn_NUV_JTAG_RD;
    QPushButton* BitBtn_NUV_JTAG_WR;
    QPushButton* BitBtnFILE_OPEN;
    QLabel* StaticText_in_counter;
    QTimer* Timer_MSG_ER;

private:
    std::unique_ptr<NuvJtagWindowLogic> logic_;
};

}  // namespace ziv::gui
