#include "tasks/testconnect/testconnect_window.h"

#include <QVBoxLayout>

#include "core/windows.h"
#include "gui/ui_queue.h"

namespace ziv::gui {

TTESTING::TTESTING(std::shared_ptr<FtdiDriver> driver) : QWidget(nullptr, Qt::Window) {
    setObjectName("TTESTING");
    setWindowTitle(window_caption::kTesting);
    Test_memo = new Memo(this);
    Test_memo->setObjectName("Test_memo");
    BitBtn1 = new QPushButton("Test connect", this);
    BitBtn1->setObjectName("BitBtn1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Test_memo, 1);
    layout->addWidget(BitBtn1);
    resize(480, 360);
    logic_ = std::make_unique<TestingLogic>(std::move(driver), *this);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { logic_->BitBtn1Click(); });
}

void TTESTING::addLine(const std::string& line) {
    onUiThread(this, [this, line] { Test_memo->addLine(line); });
}

}  // namespace ziv::gui
