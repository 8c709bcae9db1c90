/*
 * Builds the ITE window's controls at fixed positions, then creates IteWindowLogic over them and
 * routes each control's signal to the matching logic handler. The view methods called by the logic
 * and its worker only post their work through onUiThread, so they may be called from any thread
 * while the widgets are touched on the UI thread alone. Both logs receive the shared lines, and
 * CheckBox_RUS_ENG decides which of the two is visible, the Russian one at start. The window owns
 * the logic and destroys it before its widgets.
 */
#include "tasks/ite/ite_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/colour.h"
#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {
// Fixed size: setFixedSize below keeps the operator from resizing the window.
constexpr int kWidth = 969;
constexpr int kHeight = 545;
constexpr int kBoardRows = 30;
// The gauge's range until an operation sets its own.
constexpr int kGaugeMax = 256;
constexpr int kLogFontPixels = 11;
// The list's text while an operation holds it, grey as a disabled button's.
constexpr Rgb kDisabledText{120, 120, 120};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The motherboard file is 8-bit text: UTF-8 where it is, its bytes as Latin-1 otherwise.
QString fromEightBit(const std::string& s) {
    // Bytes that are not valid UTF-8 decode to U+FFFD, so its presence sends the whole text to
    // Latin-1, where each byte is one character: a lone 0xE9 reads as é.
    const QString utf8 = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString rgb(Rgb c) {
    return QString("rgb(%1, %2, %3)").arg(c.r).arg(c.g).arg(c.b);
}

QPushButton* makeButton(const char* caption, ButtonId name, QWidget* parent, QRect at) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    b->setGeometry(at);
    return b;
}

void fillLog(Memo* memo, const std::vector<std::string>& lines) {
    for (const auto& line : lines) memo->addLine(line);
}
}  // namespace

TITE_FORM::TITE_FORM(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator,
                     ite::Pauses pauses)
    : TaskWindow("TITE_FORM", window_caption::kIte) {
    setFont(courierFont());

    ITE_CheckBox = new QCheckBox(
        "First contact the programmer is connected to the first contact MB (forward or reverse "
        "cable, etc.)",
        this);
    // The pin box carries its ButtonId as its name, like the buttons do.
    ITE_CheckBox->setObjectName(qs(std::string(ite::button::kPinBox)));
    ITE_CheckBox->setGeometry(8, 16, 945, 17);
    ITE_CheckBox->setChecked(true);

    ITE_ComboBox_MB_SWITCH = new QComboBox(this);
    ITE_ComboBox_MB_SWITCH->setObjectName("ITE_ComboBox_MB_SWITCH");
    ITE_ComboBox_MB_SWITCH->setMaxVisibleItems(kBoardRows);
    ITE_ComboBox_MB_SWITCH->setFont(courierFont());
    // Long entries must not widen the list past its place.
    ITE_ComboBox_MB_SWITCH->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The height comes from the size hint, taken after the font is set so that it fits that font.
    ITE_ComboBox_MB_SWITCH->setGeometry(8, 48, 953, ITE_ComboBox_MB_SWITCH->sizeHint().height());

    ITE_Memo1 = new Memo(this);
    ITE_Memo1->setObjectName("ITE_Memo1");
    ITE_Memo1->setGeometry(16, 96, 625, 401);
    // Both logs occupy the same rectangle, and only one of them is ever shown.
    ITE_Memo_ENG = new Memo(this);
    ITE_Memo_ENG->setObjectName("ITE_Memo_ENG");
    ITE_Memo_ENG->setGeometry(16, 96, 625, 401);
    // The logs scroll only vertically: long lines wrap at the log's width instead. Courier at
    // 8 pt (11 px), the size their lines were laid out for, keeps each fixed line whole.
    for (Memo* memo : {ITE_Memo1, ITE_Memo_ENG}) {
        memo->setFont(courierFont(kLogFontPixels));
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    fillLog(ITE_Memo1, ite::russianInstructions());
    fillLog(ITE_Memo_ENG, ite::englishInstructions());
    // Russian shows at start, which matches CheckBox_RUS_ENG being ticked below.
    ITE_Memo_ENG->hide();

    SPEED_ITE_CGauge = new ColourGauge(this);
    SPEED_ITE_CGauge->setObjectName("SPEED_ITE_CGauge");
    SPEED_ITE_CGauge->setGeometry(16, 512, 625, 17);
    SPEED_ITE_CGauge->setColour(colour::kRed);
    SPEED_ITE_CGauge->setMaximum64(kGaugeMax);

    ITE_SETUP_BitBtn = makeButton("Apply settings", ite::button::kApply, this, {656, 96, 289, 57});
    ITE_CHECK_CON_BitBtn =
        makeButton("Check connection", ite::button::kCheck, this, {656, 160, 289, 57});
    ITE_READ_BitBtn = makeButton("READ", ite::button::kRead, this, {656, 224, 289, 57});
    setButtonTextColour(ITE_READ_BitBtn, colour::kDarkGreen);
    ITE_WRITE_BitBtn = makeButton("WRITE", ite::button::kWrite, this, {656, 288, 289, 57});
    setButtonTextColour(ITE_WRITE_BitBtn, colour::kRed);

    CheckBox_BL_SEC = new QCheckBox("if set->block_erase  else->chip_erase ", this);
    CheckBox_BL_SEC->setObjectName("CheckBox_BL_SEC");
    CheckBox_BL_SEC->setGeometry(656, 352, 313, 25);
    CheckBox_BL_SEC->setChecked(true);
    CheckBox_RUS_ENG = new QCheckBox("RUS/ENG text", this);
    CheckBox_RUS_ENG->setObjectName("CheckBox_RUS_ENG");
    CheckBox_RUS_ENG->setGeometry(656, 432, 185, 17);
    CheckBox_RUS_ENG->setChecked(true);

    ITE_EXIT_BitBtn = makeButton("EXIT", ite::button::kExit, this, {824, 472, 121, 57});

    setFixedSize(kWidth, kHeight);
    useGauge(SPEED_ITE_CGauge);
    useExit(ITE_EXIT_BitBtn);
    // The window is centred on the primary screen's free area; this step is skipped when there is
    // no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // FormCreate: the logic disables the buttons and loads the list into the controls above.
    logic_ = std::make_unique<ite::IteWindowLogic>(ite::IteWindowDeps{
        std::move(driver), *this, navigator, ite::kIteDatabaseName, ite::kWaitBounds, pauses});
    ITE_ComboBox_MB_SWITCH->setFocus();

    // activated fires only on the operator's choice, so selectMotherboard's programmatic change
    // does not re-enter the handler.
    connect(ITE_ComboBox_MB_SWITCH, &QComboBox::activated, this,
            [this](int index) { logic_->ITE_ComboBox_MB_SWITCHSelect(index); });
    connect(ITE_CheckBox, &QCheckBox::clicked, this, [this] { logic_->ITE_CheckBoxClick(); });
    connect(ITE_SETUP_BitBtn, &QPushButton::clicked, this,
            [this] { logic_->ITE_SETUP_BitBtnClick(); });
    connect(ITE_CHECK_CON_BitBtn, &QPushButton::clicked, this,
            [this] { logic_->ITE_CHECK_CON_BitBtnClick(); });
    connect(ITE_READ_BitBtn, &QPushButton::clicked, this,
            [this] { logic_->ITE_READ_BitBtnClick(); });
    connect(ITE_WRITE_BitBtn, &QPushButton::clicked, this,
            [this] { logic_->ITE_WRITE_BitBtnClick(); });
    connect(ITE_EXIT_BitBtn, &QPushButton::clicked, this,
            [this] { logic_->ITE_EXIT_BitBtnClick(); });
    connect(CheckBox_BL_SEC, &QCheckBox::clicked, this,
            [this](bool ticked) { logic_->CheckBox_BL_SECClick(ticked); });
    // toggled is connected after the initial setChecked, so that call switches nothing. Later
    // changes, programmatic ones included, do switch the logs.
    connect(CheckBox_RUS_ENG, &QCheckBox::toggled, this,
            [this](bool ticked) { CheckBox_RUS_ENGClick(ticked); });
}

// The worker may still report to this window: stop it while the window is whole.
TITE_FORM::~TITE_FORM() {
    logic_.reset();
}

void TITE_FORM::showEvent(QShowEvent* event) {
    TaskWindow::showEvent(event);
    ITE_EXIT_BitBtn->setFocus();
}

void TITE_FORM::CheckBox_RUS_ENGClick(bool ticked) {
    // Ticked shows the Russian log, unticked the English one.
    ITE_Memo1->setVisible(ticked);
    ITE_Memo_ENG->setVisible(!ticked);
}

void TITE_FORM::addLine(const std::string& line) {
    // The line is captured by value, so the caller's string may be gone before the UI thread runs
    // the lambda.
    onUiThread(this, [this, line] {
        ITE_Memo1->addLine(line);
        ITE_Memo_ENG->addLine(line);
    });
}

void TITE_FORM::clearMemo() {
    onUiThread(this, [this] {
        ITE_Memo1->clearLines();
        ITE_Memo_ENG->clearLines();
    });
}

void TITE_FORM::addRussianLine(const std::string& line) {
    onUiThread(this, [this, line] { ITE_Memo1->addLine(line); });
}

void TITE_FORM::addEnglishLine(const std::string& line) {
    onUiThread(this, [this, line] { ITE_Memo_ENG->addLine(line); });
}

void TITE_FORM::setMotherboardItems(const std::vector<std::string>& items) {
    onUiThread(this, [this, items] {
        // The old items are removed first, so a reload replaces the list instead of appending to
        // it.
        ITE_ComboBox_MB_SWITCH->clear();
        // Each entry goes through fromEightBit, so a file that is not UTF-8 still shows its bytes.
        for (const auto& item : items) ITE_ComboBox_MB_SWITCH->addItem(fromEightBit(item));
    });
}

void TITE_FORM::selectMotherboard(int index) {
    onUiThread(this, [this, index] { ITE_ComboBox_MB_SWITCH->setCurrentIndex(index); });
}

void TITE_FORM::setMotherboardListEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { ITE_ComboBox_MB_SWITCH->setEnabled(enabled); });
}

void TITE_FORM::setMotherboardColours(Rgb background, Rgb text) {
    onUiThread(this, [this, background, text] {
        // With a border of its own the list is filled flat; the style's own frame would draw
        // a gradient that leaves the colour much paler.
        ITE_ComboBox_MB_SWITCH->setStyleSheet(
            QString("QComboBox { background-color: %1; color: %2; border: 1px solid rgb(122, 122, "
                    "122); padding: 1px 18px 1px 3px; } QComboBox:disabled { color: %3; }")
                .arg(rgb(background), rgb(text), rgb(kDisabledText)));
    });
}

void TITE_FORM::focusApply() {
    onUiThread(this, [this] { ITE_SETUP_BitBtn->setFocus(); });
}

}  // namespace ziv::gui
