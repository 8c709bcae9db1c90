#pragma once
// The port and device test window's logic: lists every FTDI device and its identity.

#include <memory>
#include <string>

#include "core/task_view.h"
#include "link/identify.h"

namespace ziv {

// Test_memo is the kit's memo; the window has no controls of its own to show.
class TestingLogic {
public:
    TestingLogic(std::shared_ptr<FtdiDriver> driver, TaskView& view);
    void BitBtn1Click();

private:
    std::shared_ptr<FtdiDriver> driver_;
    TaskView& view_;
    ProgrammerLink link_;
};

}  // namespace ziv
