#pragma once
// TTESTING: the port and device test window.

#include <QPushButton>
#include <QWidget>
#include <memory>

#include "gui/memo.h"
#include "tasks/testconnect/testconnect_logic.h"

namespace ziv::gui {

class TTESTING final : public QWidget, public TestingView {
public:
    explicit TTESTING(std::shared_ptr<FtdiDriver> driver);
    void addLine(const std::string& line) override;

    Memo* Test_memo;
    QPushButton* BitBtn1;

private:
    std::unique_ptr<TestingLogic> logic_;
};

}  // namespace ziv::gui
