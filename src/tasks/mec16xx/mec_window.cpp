/*
 * Builds the MEC16xx window's widgets and layout and hands the memo, gauge and EXIT button to
 * TaskWindow. It then creates MecWindowLogic with this window as its MecFormView and routes the
 * buttons and two of the checkboxes to it. The memo text and gauge maximum are set before the
 * logic exists. The signals are connected only afterwards, so no click reaches an empty logic_.
 * setShapeColour can be called from the worker thread, so it passes the change to onUiThread.
 */
#include "tasks/mec16xx/mec_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {
constexpr int kWidth = 905;
constexpr int kHeight = 590;
constexpr int kShapeSize = 24;

// Each call builds a whole style sheet, so setting it replaces the previous colour. An Rgb of 0,
// 128, 0 gives background-color: rgb(0, 128, 0) with 5-pixel rounded corners.
QString shapeStyle(Rgb c) {
    return QString("QFrame { background-color: rgb(%1, %2, %3); border-radius: 5px; }")
        .arg(c.r)
        .arg(c.g)
        .arg(c.b);
}

// Shapes start black until a protection check paints them red or green.
QFrame* makeShape(const char* name, QWidget* parent) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(name);
    shape->setFixedSize(kShapeSize, kShapeSize);
    shape->setStyleSheet(shapeStyle(colour::kBlack));
    return shape;
}

// Returns the widget with its own type, so each member keeps its class after the name is set; the
// object names match the member names.
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}
}  // namespace

TMEC16_Form::TMEC16_Form(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator)
    : TaskWindow("TMEC16_Form", window_caption::kMec16) {
    setFont(courierFont());
    CGauge_MEC16 = named(new ColourGauge(this), "CGauge_MEC16");
    Shape_FWP_MEC16 = makeShape("Shape_FWP_MEC16", this);
    Label_MEC16_FWP = named(new QLabel("If Green - Erase/Write allowed", this), "Label_MEC16_FWP");
    Shape_BootLock_MEC = makeShape("Shape_BootLock_MEC", this);
    Label_BootLock_MEC = named(new QLabel("If Green - no Boot_Lock", this), "Label_BootLock_MEC");
    EXIT_MEC16 = named(new QPushButton("STOP and EXIT", this), "EXIT_MEC16");
    Memo_MEC16 = named(new Memo(this), "Memo_MEC16");
    BitBtn_MEC16 = named(new QPushButton("Check connect to MEC", this), "BitBtn_MEC16");
    BitBtn_RD_MEC16 = named(new QPushButton("Read FLASH MEC ", this), "BitBtn_RD_MEC16");
    CheckBox_MEC16_RD = named(new QCheckBox("Also need read INFO", this), "CheckBox_MEC16_RD");
    BitBtn_MEC16_HELP = named(new QPushButton("HELP", this), "BitBtn_MEC16_HELP");
    BitBtn_MEC16_ERASE = named(new QPushButton("Erase FLASH MEC16", this), "BitBtn_MEC16_ERASE");
    CheckBox_erase_mec16 =
        named(new QCheckBox("Also need erase INFO", this), "CheckBox_erase_mec16");
    CheckBox_write_mec16 =
        named(new QCheckBox("Also need write INFO", this), "CheckBox_write_mec16");
    // The write-INFO box stays disabled and gets no connection below.
    CheckBox_write_mec16->setEnabled(false);
    BitBtn_MEC16_WRITE = named(new QPushButton("Write FLASH MEC16", this), "BitBtn_MEC16_WRITE");

    // Two columns: each action button has its INFO checkbox beside it, and HELP sits next to the
    // connection check.
    auto* controls = new QGridLayout;
    controls->addWidget(BitBtn_MEC16, 0, 0);
    controls->addWidget(BitBtn_MEC16_HELP, 0, 1);
    controls->addWidget(BitBtn_RD_MEC16, 1, 0);
    controls->addWidget(CheckBox_MEC16_RD, 1, 1);
    controls->addWidget(BitBtn_MEC16_ERASE, 2, 0);
    controls->addWidget(CheckBox_erase_mec16, 2, 1);
    controls->addWidget(BitBtn_MEC16_WRITE, 3, 0);
    controls->addWidget(CheckBox_write_mec16, 3, 1);
    auto* shapes = new QGridLayout;
    shapes->addWidget(Shape_FWP_MEC16, 0, 0);
    shapes->addWidget(Label_MEC16_FWP, 0, 1);
    shapes->addWidget(Shape_BootLock_MEC, 1, 0);
    shapes->addWidget(Label_BootLock_MEC, 1, 1);
    auto* side = new QVBoxLayout;
    side->addLayout(controls);
    side->addLayout(shapes);
    side->addStretch(1);
    side->addWidget(EXIT_MEC16);
    auto* top = new QHBoxLayout;
    // Stretch factor 1 gives the memo all the width the side column leaves, and the gauge runs
    // under both.
    top->addWidget(Memo_MEC16, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(CGauge_MEC16);
    setFixedSize(kWidth, kHeight);
    useMemo(Memo_MEC16);
    // The help and the partial dump's line are longer than the memo is wide.
    Memo_MEC16->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    useGauge(CGauge_MEC16);
    // Its EXIT stops a running operation; a close from the title bar must not.
    useExit(EXIT_MEC16, [this] { return logic_->operation() == MecOperation::NONE; });
    // kMecGaugeMaxAtStart equals mec::kPages, so the gauge starts with a maximum of 768.
    setGaugeMax(kMecGaugeMaxAtStart);
    for (const char* line : kMecInitialMemo) addLine(line);

    // The logic keeps references to this window and to the navigator, so both must outlive it. The
    // destructor resets it first.
    logic_ = std::make_unique<MecWindowLogic>(MecWindowDeps{std::move(driver), *this, navigator});

    // Each lambda calls logic_ at click time; the connections are made only now that logic_
    // exists.
    connect(BitBtn_MEC16, &QPushButton::clicked, this, [this] { logic_->BitBtn_MEC16Click(); });
    connect(BitBtn_RD_MEC16, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_RD_MEC16Click(); });
    connect(BitBtn_MEC16_ERASE, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_MEC16_ERASEClick(); });
    connect(BitBtn_MEC16_WRITE, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_MEC16_WRITEClick(); });
    connect(BitBtn_MEC16_HELP, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_MEC16_HELPClick(); });
    connect(EXIT_MEC16, &QPushButton::clicked, this, [this] { logic_->EXIT_MEC16Click(); });
    // toggled also fires on programmatic changes, which keeps the logic's INFO flags equal to the
    // boxes.
    connect(CheckBox_MEC16_RD, &QCheckBox::toggled, this,
            [this](bool checked) { logic_->CheckBox_MEC16_RDClick(checked); });
    connect(CheckBox_erase_mec16, &QCheckBox::toggled, this,
            [this](bool checked) { logic_->CheckBox_erase_mec16Click(checked); });
}

// The worker may still report to this window: stop it while the window is whole.
TMEC16_Form::~TMEC16_Form() {
    logic_.reset();
}

void TMEC16_Form::setShapeColour(MecShape shape, Rgb colour) {
    // The worker calls this during judgeProtection, so the style change goes through onUiThread.
    // Shape and colour are captured by value so they stay valid if the call runs later.
    onUiThread(this, [this, shape, colour] {
        (shape == MecShape::Fwp ? Shape_FWP_MEC16 : Shape_BootLock_MEC)
            ->setStyleSheet(shapeStyle(colour));
    });
}

}  // namespace ziv::gui
