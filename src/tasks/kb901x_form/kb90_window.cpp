/*
 * Builds the KB90xx window's widgets and layout, hands the memo, gauge and exit button to
 * TaskWindow, and then creates Kb90WindowLogic with the FTDI driver, this window as its view and
 * the navigator. Button clicks, selector choices and the pin-1 box are forwarded straight to the
 * logic. The logic drives the widgets back through the Kb90FormView methods at the end of the
 * file. Each of those methods hands its change to onUiThread as a lambda holding copies of its
 * arguments, so the caller's strings need not outlive the call.
 */
#include "tasks/kb901x_form/kb90_window.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include "core/colour.h"
#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {
// Starting size only; the constructor centres the window on the primary screen with this size.
constexpr int kWidth = 748;
constexpr int kHeight = 633;
// At most this many board entries show at once in the open board list.
constexpr int kBoardRows = 20;
// Used with the AdjustToMinimumContentsLengthWithIcon policy, so a selector asks for about 12
// characters of width however long its entries are.
constexpr int kSelectorMinimumChars = 12;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Any colour other than Yellow gives an empty style sheet, which removes an earlier yellow
// background and restores the default look.
const char* selectorStyle(SelectorColour c) {
    return c == SelectorColour::Yellow ? "QComboBox { background-color: rgb(255, 255, 0); }" : "";
}
}  // namespace

// The logic is created only after every widget exists, so any view call the logic makes from its
// construction on finds the widgets in place.
TKB901X_forms::TKB901X_forms(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator)
    : TaskWindow("TKB901X_forms", window_caption::kKb90) {
    const QFont courier = courierFont();
    setFont(courier);

    GroupBox1 = new QGroupBox(" Help for FFC cable connection  ", this);
    GroupBox1->setObjectName("GroupBox1");
    ComboBox_KB901X = new QComboBox(GroupBox1);
    ComboBox_KB901X->setObjectName("ComboBox_KB901X");
    ComboBox_KB901X->setMaxVisibleItems(kBoardRows);
    // Both selectors and the pin-1 box start disabled; only the setters below, called by the
    // logic, enable them.
    ComboBox_KB901X->setEnabled(false);
    ComboBox_KB901X_FFC = new QComboBox(GroupBox1);
    ComboBox_KB901X_FFC->setObjectName("ComboBox_KB901X_FFC");
    // The captions are string_views, not null-terminated strings, so their sizes are passed
    // explicitly.
    for (auto cable : kFfcCables)
        ComboBox_KB901X_FFC->addItem(
            QString::fromUtf8(cable.data(), static_cast<int>(cable.size())));
    ComboBox_KB901X_FFC->setEnabled(false);
    CheckBox_KB901X = new QCheckBox(wiring_text::kPin1Caption, GroupBox1);
    CheckBox_KB901X->setObjectName("CheckBox_KB901X");
    // Checked means pin 1 to pin 1, the straight cable orientation.
    CheckBox_KB901X->setChecked(true);
    CheckBox_KB901X->setEnabled(false);
    Label_result = new QLabel("*************", GroupBox1);
    Label_result->setObjectName("Label_result");

    KB901X_READ = new QPushButton("KB90XX_READ", this);
    // The object names are the kb90_button ids, the same ButtonId values the worker passes in
    // kb90_button::kAll when an operation ends.
    KB901X_READ->setObjectName(qs(std::string(kb90_button::kRead)));
    setButtonTextColour(KB901X_READ, colour::kDarkGreen);
    KB901X_WRITE = new QPushButton("KB90XX_WRITE", this);
    KB901X_WRITE->setObjectName(qs(std::string(kb90_button::kWrite)));
    setButtonTextColour(KB901X_WRITE, colour::kRed);
    EXIT_KB901X = new QPushButton("EXIT", this);
    EXIT_KB901X->setObjectName(qs(std::string(kb90_button::kExit)));
    KB901X_Memo = new Memo(this);
    KB901X_Memo->setObjectName("KB901X_Memo");
    CGauge_KB901X = new ColourGauge(this);
    CGauge_KB901X->setObjectName("CGauge_KB901X");
    QFont bold = courier;
    bold.setBold(true);
    CGauge_KB901X->setFont(bold);

    // Explicit fonts survive the selectors' colour style sheets; long database entries must
    // not widen the window.
    for (QComboBox* box : {ComboBox_KB901X, ComboBox_KB901X_FFC}) {
        box->setFont(courier);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kSelectorMinimumChars);
    }

    auto* selectors = new QHBoxLayout;
    // The stretch factors 3 and 1 give the board selector three quarters of the row's spare width.
    selectors->addWidget(ComboBox_KB901X, 3);
    selectors->addWidget(ComboBox_KB901X_FFC, 1);
    auto* group = new QVBoxLayout(GroupBox1);
    group->addLayout(selectors);
    group->addWidget(CheckBox_KB901X);
    group->addWidget(Label_result);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(KB901X_READ);
    buttons->addWidget(KB901X_WRITE);
    buttons->addWidget(EXIT_KB901X);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    // Only the memo has a stretch factor, so it takes all extra height when the window grows.
    layout->addWidget(KB901X_Memo, 1);
    layout->addWidget(CGauge_KB901X);
    // Resizing first matters: the centring below subtracts the centre of rect(), which depends on
    // the size. With no primary screen, the window keeps its default position.
    resize(kWidth, kHeight);
    useMemo(KB901X_Memo);
    useGauge(CGauge_KB901X);
    useExit(EXIT_KB901X);
    // 32768 equals kGaugeStep times kBlockCount (64 × 512), so the last block fills the gauge
    // exactly.
    setGaugeMax(kb90::kGaugeMax);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    logic_ = std::make_unique<Kb90WindowLogic>(Kb90WindowDeps{std::move(driver), *this, navigator});

    // The connections use this as their context, so Qt drops them when the window is destroyed.
    connect(KB901X_READ, &QPushButton::clicked, this, [this] { logic_->KB901X_READClick(); });
    connect(KB901X_WRITE, &QPushButton::clicked, this, [this] { logic_->KB901X_WRITEClick(); });
    connect(EXIT_KB901X, &QPushButton::clicked, this, [this] { logic_->EXIT_KB901XClick(); });
    // activated fires only on a user's choice, so the setCurrentIndex calls in the view methods
    // never call back into the logic.
    connect(ComboBox_KB901X, &QComboBox::activated, this,
            [this](int index) { logic_->ComboBox_KB901XSelect(index); });
    connect(ComboBox_KB901X_FFC, &QComboBox::activated, this,
            [this](int index) { logic_->ComboBox_KB901X_FFCSelect(index); });
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's clicks reach the
    // logic.
    connect(CheckBox_KB901X, &QCheckBox::clicked, this,
            [this](bool checked) { logic_->CheckBox_KB901XClick(checked); });
}

// The worker may still report to this window: stop it while the window is whole.
TKB901X_forms::~TKB901X_forms() {
    logic_.reset();
}

// The entries are decoded as Latin-1, so each byte of a database line becomes one character and no
// byte is rejected.
void TKB901X_forms::setBoardItems(const std::vector<std::string>& items) {
    onUiThread(this, [this, items] {
        ComboBox_KB901X->clear();
        for (const auto& item : items)
            ComboBox_KB901X->addItem(
                QString::fromLatin1(item.c_str(), static_cast<int>(item.size())));
        // Index -1 leaves nothing selected, so the placeholder shows instead of the first entry.
        ComboBox_KB901X->setCurrentIndex(-1);
    });
}

void TKB901X_forms::showBoardPrompt(const std::string& text) {
    onUiThread(this, [this, text] {
        // A combo box shows its placeholder only while its index is -1, so the index is reset
        // together with the placeholder text.
        ComboBox_KB901X->setPlaceholderText(qs(text));
        ComboBox_KB901X->setCurrentIndex(-1);
    });
}

void TKB901X_forms::showCablePrompt(const std::string& text) {
    onUiThread(this, [this, text] {
        ComboBox_KB901X_FFC->setPlaceholderText(qs(text));
        ComboBox_KB901X_FFC->setCurrentIndex(-1);
    });
}

void TKB901X_forms::setBoardSelectorColour(SelectorColour colour) {
    onUiThread(this, [this, colour] { ComboBox_KB901X->setStyleSheet(selectorStyle(colour)); });
}

void TKB901X_forms::setCableSelectorColour(SelectorColour colour) {
    onUiThread(this, [this, colour] { ComboBox_KB901X_FFC->setStyleSheet(selectorStyle(colour)); });
}

// The remaining setters only toggle one widget's enabled state or text; the logic decides when.
void TKB901X_forms::setBoardSelectorEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { ComboBox_KB901X->setEnabled(enabled); });
}

void TKB901X_forms::setCableSelectorEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { ComboBox_KB901X_FFC->setEnabled(enabled); });
}

void TKB901X_forms::setPin1BoxEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { CheckBox_KB901X->setEnabled(enabled); });
}

void TKB901X_forms::setWiringText(const std::string& text) {
    onUiThread(this, [this, text] { Label_result->setText(qs(text)); });
}

void TKB901X_forms::setWiringLabelEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { Label_result->setEnabled(enabled); });
}

}  // namespace ziv::gui
