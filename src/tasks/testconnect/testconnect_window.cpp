/*
 * Builds the test window: a memo above a single button, with the memo registered through useMemo
 * and a TestingLogic created with this window as its view. Each click runs the logic's test.
 */
#include "tasks/testconnect/testconnect_window.h"

#include <QVBoxLayout>

#include "core/windows.h"

namespace ziv::gui {

// The diagnostic window keeps the window manager's usual buttons.
TTESTING::TTESTING(std::shared_ptr<FtdiDriver> driver)
    : TaskWindow("TTESTING", window_caption::kTesting, Qt::Window) {
    Test_memo = new Memo(this);
    Test_memo->setObjectName("Test_memo");
    BitBtn1 = new QPushButton("Test connect", this);
    BitBtn1->setObjectName("BitBtn1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Test_memo, 1);
    layout->addWidget(BitBtn1);
    resize(480, 360);
    useMemo(Test_memo);
    // logic_ is set before the click is connected, and the lambda dereferences it on every click.
    logic_ = std::make_unique<TestingLogic>(std::move(driver), *this);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { logic_->BitBtn1Click(); });
}

}  // namespace ziv::gui
