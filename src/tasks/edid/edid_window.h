#pragma once
// TEDID_form: the EDID EEPROM window, the kit's Qt window over EdidWindowLogic.

#include <QPushButton>
#include <memory>

#include "gui/memo.h"
#include "gui/task_window.h"
#include "tasks/edid/edid_logic.h"

namespace ziv::gui {

class TEDID_form final : public TaskWindow {
public:
    TEDID_form(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator);
    ~TEDID_form() override;

    EdidWindowLogic& logic() { return *logic_; }

    QPushButton* EDID_READ;
    QPushButton* EXIT_EDID;
    QPushButton* EDID_WRITE;
    Memo* EDID_Memo;

private:
    std::unique_ptr<EdidWindowLogic> logic_;
};

}  // namespace ziv::gui
