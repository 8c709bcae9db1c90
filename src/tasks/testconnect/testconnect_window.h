#pragma once
// TTESTING: the port and device test window, the kit's Qt window with its memo.

#include <QPushButton>
#include <memory>

#include "gui/memo.h"
#include "gui/task_window.h"
#include "tasks/testconnect/testconnect_logic.h"

namespace ziv::gui {

class TTESTING final : public TaskWindow {
public:
    explicit TTESTING(std::shared_ptr<FtdiDriver> driver);

    Memo* Test_memo;
    QPushButton* BitBtn1;

private:
    std::unique_ptr<TestingLogic> logic_;
};

}  // namespace ziv::gui
