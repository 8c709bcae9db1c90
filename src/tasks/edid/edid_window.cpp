/*
 * Builds the EDID window: three buttons in one row over a memo, at a fixed size. The window is the
 * TaskView of an EdidWindowLogic, and each button's click is forwarded to the matching handler of
 * that logic.
 */
#include "tasks/edid/edid_window.h"

#include "core/colour.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {

constexpr int kWidth = 739;
constexpr int kHeight = 595;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 36;
constexpr int kMargin = 16;
constexpr int kFontPixels = 13;

}  // namespace

TEDID_form::TEDID_form(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator)
    : TaskWindow("TEDID_form", window_caption::kEdid) {
    setFont(courierFont(kFontPixels));

    EDID_READ = new QPushButton("EDID_READ", this);
    EDID_READ->setObjectName("EDID_READ");
    setButtonTextColour(EDID_READ, colour::kDarkGreen, true);
    EXIT_EDID = new QPushButton("EXIT", this);
    EXIT_EDID->setObjectName("EXIT_EDID");
    EDID_WRITE = new QPushButton("EDID_WRITE", this);
    EDID_WRITE->setObjectName("EDID_WRITE");
    setButtonTextColour(EDID_WRITE, colour::kRed, true);
    EDID_Memo = new Memo(this);
    EDID_Memo->setObjectName("EDID_Memo");

    const int row = kMargin;
    // (739 - 32 - 480) / 2 = 113 in integer division. EXIT then sits at x 289 and WRITE at 563,
    // leaving 113 and 114 pixels between the buttons.
    const int gap = (kWidth - 2 * kMargin - 3 * kButtonWidth) / 2;
    EDID_READ->setGeometry(kMargin, row, kButtonWidth, kButtonHeight);
    EXIT_EDID->setGeometry(kMargin + kButtonWidth + gap, row, kButtonWidth, kButtonHeight);
    EDID_WRITE->setGeometry(kWidth - kMargin - kButtonWidth, row, kButtonWidth, kButtonHeight);
    // memoTop is 16 + 36 + 16 = 68, so the memo is 707 by 511.
    const int memoTop = row + kButtonHeight + kMargin;
    EDID_Memo->setGeometry(kMargin, memoTop, kWidth - 2 * kMargin, kHeight - memoTop - kMargin);
    setFixedSize(kWidth, kHeight);
    useMemo(EDID_Memo);
    useExit(EXIT_EDID);

    // The window passes itself as the logic's view. The lambdas reach the logic through logic_, so
    // it must outlive the connections.
    logic_ = std::make_unique<EdidWindowLogic>(std::move(driver), *this, navigator);
    connect(EDID_READ, &QPushButton::clicked, this, [this] { logic_->EDID_READClick(); });
    connect(EDID_WRITE, &QPushButton::clicked, this, [this] { logic_->EDID_WRITEClick(); });
    connect(EXIT_EDID, &QPushButton::clicked, this, [this] { logic_->EXIT_EDIDClick(); });
}

// Runs the logic's destructor, which stops and joins its worker, while the window it writes to is
// still whole.
TEDID_form::~TEDID_form() {
    logic_.reset();
}

}  // namespace ziv::gui
