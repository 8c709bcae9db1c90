/*
 * Declares the MEC16xx window as both a TaskWindow and the MecFormView its logic reports to.
 * Widget pointers are public and carry the names the logic's handlers use, and the window owns the
 * logic through logic_.
 */
#pragma once
// TMEC16_Form: the MEC16xx window, a thin Qt view over MecWindowLogic.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "gui/gauge.h"
#include "gui/memo.h"
#include "gui/task_window.h"
#include "tasks/mec16xx/mec_logic.h"

namespace ziv::gui {

class TMEC16_Form final : public TaskWindow, public MecFormView {
public:
    TMEC16_Form(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator);
    ~TMEC16_Form() override;

    // The reference is valid only while the window lives, because the destructor resets logic_.
    MecWindowLogic& logic() { return *logic_; }

    // MecFormView
    void setShapeColour(MecShape shape, Rgb colour) override;

    ColourGauge* CGauge_MEC16;
    QFrame* Shape_FWP_MEC16;
    QLabel* Label_MEC16_FWP;
    QFrame* Shape_BootLock_MEC;
    QLabel* Label_BootLock_MEC;
    QPushButton* EXIT_MEC16;
    Memo* Memo_MEC16;
    QPushButton* BitBtn_MEC16;
    QPushButton* BitBtn_RD_MEC16;
    QCheckBox* CheckBox_MEC16_RD;
    QPushButton* BitBtn_MEC16_HELP;
    QPushButton* BitBtn_MEC16_ERASE;
    QCheckBox* CheckBox_erase_mec16;
    QCheckBox* CheckBox_write_mec16;
    QPushButton* BitBtn_MEC16_WRITE;

private:
    std::unique_ptr<MecWindowLogic> logic_;
};

}  // namespace ziv::gui
