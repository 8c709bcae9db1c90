/*
 * Declares the NPCE window: public widget pointers filled by its constructor, and the logic object
 * it owns for its whole life.
 */
#pragma once
// TNPCE_FORM: the NPCE window, a thin Qt view over NpceWindowLogic.

#include <QCheckBox>
#include <QPushButton>
#include <memory>

#include "gui/gauge.h"
#include "gui/memo.h"
#include "gui/task_window.h"
#include "tasks/npce/npce_logic.h"

namespace ziv::gui {

class TNPCE_FORM final : public TaskWindow {
public:
    TNPCE_FORM(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator);
    ~TNPCE_FORM() override;

    // The reference stays valid until the destructor resets logic_.
    NpceWindowLogic& logic() { return *logic_; }

    QCheckBox* CheckBox_EXTBOARD;
    QPushButton* NPCE_READ;
    QPushButton* NPCE_WRITE;
    QPushButton* EXIT_NPCE;
    Memo* NPCE_Memo;
    ColourGauge* CGauge_NPCE;

private:
    // Created in the constructor once the widgets exist, and reset first in the destructor.
    std::unique_ptr<NpceWindowLogic> logic_;
};

}  // namespace ziv::gui
