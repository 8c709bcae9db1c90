/*
 * Builds the keyboard test window in code with fixed pixel geometry: one PairShape for each pair 1
 * ≤ F < S ≤ 32, placed by shapeGeometry, plus row and column captions and the controls in the
 * empty lower-left area. It then creates KeyboardWindowLogic with itself as the view and routes
 * clicks to it. Each view method posts its work through onUiThread, because the worker calls them
 * from its own thread; the lambdas capture their arguments by value. The destructor resets the
 * logic first, so the worker is stopped while the widgets still exist.
 */
#include "tasks/keyboard/keyboard_window.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/colour.h"
#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

using namespace keyboard;

namespace {

// The size is fixed; the row labels at x = 550 and the shape grid rely on it.
constexpr int kWidth = 597;
constexpr int kHeight = 588;
constexpr int kFontPixels = 12;
constexpr int kRowLabelLeft = 550;

// Each label's top sits 4 px above its row of shapes. Row 6 starts at 120, so its label is at 116,
// and rows of five step by 5×15 + 5 = 80.
struct RowLabel {
    const char* name;
    const char* caption;
    int top;
};
// clang-format off
constexpr RowLabel kRowLabels[7] = {
    {"Label1", "1", 36},   {"Label2", "6", 116},  {"Label3", "11", 196}, {"Label4", "16", 276},
    {"Label5", "21", 356}, {"Label7", "26", 436}, {"Label6", "31", 516},
};
// clang-format on
constexpr char kColumnCaption[] = " 2       6       11        16       21       26       31";
// The caption's numbers stand over their columns when each character is this wide.
constexpr double kColumnCaptionAdvance = 9.0;
constexpr int kColumnCaptionLeft = 15;

// Used for Qt style sheets; kRed becomes "rgb(r, g, b)" with its three components.
QString css(Rgb c) {
    return QString("rgb(%1, %2, %3)").arg(c.r).arg(c.g).arg(c.b);
}

QFont pixelFont(bool bold) {
    QFont font;
    // Label tops and heights such as 18 px assume this size.
    font.setPixelSize(kFontPixels);  // fixed pixels: the layout does not follow the system font
    font.setBold(bold);
    return font;
}

// A fixed-pitch face stretched or squeezed to the caption's character width.
QFont columnCaptionFont() {
    // Letter spacing is set so that each character advances exactly 9 px. If the face's '0'
    // measures 9.6 px, the spacing becomes −0.6 px.
    QFont font = courierFont(15);
    font.setBold(true);
    const double advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    font.setLetterSpacing(QFont::AbsoluteSpacing, kColumnCaptionAdvance - advance);
    return font;
}

}  // namespace

PairShape::PairShape(QWidget* parent, int key) : QWidget(parent) {
    // The name "Shape<key>" matches the view's comments. Key 2 becomes "Shape2" and maps to pair
    // (1, 2), so it is placed at (20, 40, 17, 10).
    setObjectName(QString("Shape%1").arg(key));
    const ShapeGeometry g = shapeGeometry(pairOfKey(key));
    setGeometry(g.left, g.top, g.width, g.height);
}

void PairShape::setColour(Rgb colour) {
    // The worker repaints the same colours often, so an unchanged colour schedules no repaint.
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void PairShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(colour_.r, colour_.g, colour_.b));
    // The half-pixel inset keeps the 1 px antialiased outline inside the widget; the corners have
    // a radius of 3 px.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

TKeyboard_testing::TKeyboard_testing(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator)
    : TaskWindow("TKeyboard_testing", window_caption::kKeyboard) {
    setFont(pixelFont(false));

    // This yields 496 shapes. Numbers with no such pair, such as 33 = pair (2, 1), keep the null
    // that shapes_ was initialised with.
    for (int first = 1; first < kLines; ++first)
        for (int second = first + 1; second <= kLines; ++second) {
            const int key = keyNumber({first, second});
            shapes_[key] = new PairShape(this, key);
        }

    Label_keybord = new QLabel(kColumnCaption, this);
    Label_keybord->setObjectName("Label_keybord");
    Label_keybord->setFont(columnCaptionFont());
    Label_keybord->setStyleSheet("color: " + css(colour::kRed));
    // The caption spans from x = 15 up to the row labels' column.
    Label_keybord->setGeometry(kColumnCaptionLeft, 18, kRowLabelLeft - kColumnCaptionLeft, 18);
    for (std::size_t i = 0; i < rowLabels.size(); ++i) {
        const RowLabel& r = kRowLabels[i];
        rowLabels[i] = new QLabel(r.caption, this);
        rowLabels[i]->setObjectName(r.name);
        rowLabels[i]->setFont(pixelFont(true));
        rowLabels[i]->setStyleSheet("color: rgb(0, 0, 128)");  // navy
        rowLabels[i]->setGeometry(kRowLabelLeft, r.top, 30, 18);
    }

    // The controls fill the empty lower-left half under the shapes' triangle.
    START_SCAN = new QPushButton(keyboard_text::kStartScan, this);
    START_SCAN->setObjectName("START_SCAN");
    setButtonTextColour(START_SCAN, colour::kRed, true);
    START_SCAN->setGeometry(20, 400, 130, 34);
    EXIT_KB_TEST = new QPushButton("EXIT", this);
    // The object name is taken from keyboard_button::kExit, the id the logic and worker pass to
    // setButtonEnabled.
    EXIT_KB_TEST->setObjectName(QString::fromUtf8(
        keyboard_button::kExit.data(), static_cast<qsizetype>(keyboard_button::kExit.size())));
    EXIT_KB_TEST->setGeometry(160, 400, 90, 34);
    Clear = new QPushButton("Clear", this);
    Clear->setObjectName("Clear");
    setButtonTextColour(Clear, colour::kAqua, true);
    Clear->setGeometry(20, 444, 130, 28);
    Buzzer_box = new QCheckBox("Buzzer off", this);
    Buzzer_box->setObjectName("Buzzer_box");
    Buzzer_box->setGeometry(20, 484, 110, 22);
    CheckBox_HIDE = new QCheckBox("Hide current", this);
    CheckBox_HIDE->setObjectName("CheckBox_HIDE");
    CheckBox_HIDE->setGeometry(140, 484, 120, 22);
    // Hide current stays unavailable until a scan starts; the logic enables it and the worker's
    // end() disables it again.
    CheckBox_HIDE->setEnabled(false);
    Label_keyb_con = new QLabel(this);
    Label_keyb_con->setObjectName("Label_keyb_con");
    QFont statusFont = pixelFont(true);
    statusFont.setPixelSize(16);
    Label_keyb_con->setFont(statusFont);
    Label_keyb_con->setGeometry(20, 520, 260, 24);
    Label_keyb_note = new QLabel(this);
    Label_keyb_note->setObjectName("Label_keyb_note");
    Label_keyb_note->setWordWrap(true);
    Label_keyb_note->setGeometry(20, 548, 300, 34);

    setFixedSize(kWidth, kHeight);
    useExit(EXIT_KB_TEST);

    // The logic is created after every widget because its constructor already calls setStatus on
    // this view.
    logic_ = std::make_unique<KeyboardWindowLogic>(std::move(driver), *this, navigator);
    connect(START_SCAN, &QPushButton::clicked, this, [this] { logic_->START_SCANClick(); });
    connect(EXIT_KB_TEST, &QPushButton::clicked, this, [this] { logic_->EXIT_KB_TESTClick(); });
    connect(Clear, &QPushButton::clicked, this, [this] { logic_->ClearClick(); });
    // QCheckBox::clicked fires only on user activation, not on setChecked, so the worker's
    // setHideChecked(false) does not call back into the logic.
    connect(CheckBox_HIDE, &QCheckBox::clicked, this,
            [this](bool ticked) { logic_->CheckBox_HIDEClick(ticked); });
    connect(Buzzer_box, &QCheckBox::clicked, this,
            [this](bool ticked) { logic_->Buzzer_boxClick(ticked); });
}

// The worker paints this window: stop and join it while the window is whole.
TKeyboard_testing::~TKeyboard_testing() {
    // Resetting here runs before TaskWindow and the child widgets are destroyed.
    logic_.reset();
}

PairShape* TKeyboard_testing::shape(int key) const {
    // Out-of-range numbers and in-range numbers without a pair both give null.
    return key >= 0 && key < static_cast<int>(shapes_.size()) ? shapes_[key] : nullptr;
}

void TKeyboard_testing::setStatus(KeyboardStatus status) {
    // The status is looked up and styled on the UI thread, whichever thread called.
    onUiThread(this, [this, status] {
        const KeyboardStatusLook& look = statusLook(status);
        Label_keyb_con->setText(look.text);
        Label_keyb_con->setStyleSheet("color: " + css(look.colour));
    });
}

void TKeyboard_testing::setShapeColour(int key, Rgb colour) {
    onUiThread(this, [this, key, colour] {
        // Keys without a shape are ignored, so the worker may pass any key number.
        if (PairShape* s = shape(key))
            s->setColour(colour);
    });
}

void TKeyboard_testing::setAllShapesColour(Rgb colour) {
    onUiThread(this, [this, colour] {
        // Only the 496 non-null entries are touched.
        for (PairShape* s : shapes_)
            if (s)
                s->setColour(colour);
    });
}

void TKeyboard_testing::setStartScanCaption(const std::string& caption) {
    onUiThread(this, [this, caption] { START_SCAN->setText(QString::fromStdString(caption)); });
}

void TKeyboard_testing::setHideEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { CheckBox_HIDE->setEnabled(enabled); });
}

void TKeyboard_testing::setHideChecked(bool checked) {
    onUiThread(this, [this, checked] { CheckBox_HIDE->setChecked(checked); });
}

void TKeyboard_testing::setBuzzerChecked(bool checked) {
    onUiThread(this, [this, checked] { Buzzer_box->setChecked(checked); });
}

void TKeyboard_testing::showNote(const std::string& text) {
    onUiThread(this, [this, text] { Label_keyb_note->setText(QString::fromStdString(text)); });
}

}  // namespace ziv::gui
