/*
 * Builds the Nuvoton JTAG task window, with a checkbox for the cable orientation, the step
 * buttons, a memo, a counter label and a progress gauge. Every click and the message timer are
 * handed to a NuvJtagWindowLogic created with the driver, this window and the navigator. Of the
 * step buttons, only "Send settings" starts enabled. The memo is filled with the step
 * instructions, and the gauge is scaled to one unit per flash page. setMessageTimerEnabled and
 * clearCounterText route their widget changes through onUiThread.
 */
#include "tasks/nuvoton_jtag_form/nuv_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/program_folder.h"
#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 560;
constexpr int kMessageTimerMs = 100;

constexpr char kCheckBoxCaption[] =
    "Pin 1 connected  to pin 1 on the MB keyboard connector (30 pin FFC)";

// The steps text of a fresh window; steps 1 and 4 have a non-breaking space after the number.
const char* const kStepsText[] = {
    " Your steps:",
    "1\u00A0Connect the flat cable motherboard and programmer (30 pin). ",
    "2 Check the ground between the MB and the programmer.",
    "3 Check 1 to 1 or 1 to 30? Select the checkbox in the settings.",
    "4\u00A0Click \"Send settings\".",
    "5 Connect the power supply to the motherboard.",
    "6 Click the \"Check connect to Nuvoton\".",
    "7 Click \"READ\" or \"WRITE\".",
    "8 Disconnect the power supply from the motherboard after ",
    "successfull.",
    "______",
    "",
};

// The ButtonId's characters become the object name; the button is owned by parent.
QPushButton* button(const char* caption, ButtonId name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    return b;
}
}  // namespace

TForm_NUVOTON_JTAG::TForm_NUVOTON_JTAG(std::shared_ptr<FtdiDriver> driver,
                                       WindowNavigator& navigator)
    : TaskWindow("TForm_NUVOTON_JTAG", window_caption::kNuvotonJtag) {
    setFont(courierFont());
    CGauge_progrss = new ColourGauge(this);
    CGauge_progrss->setObjectName("CGauge_progrss");
    BitBtn_EXIT_NUV = button("EXIT", nuv_button::kExit, this);
    Memo_NUV_JTAG = new Memo(this);
    Memo_NUV_JTAG->setObjectName("Memo_NUV_JTAG");
    BitBtn_SETTINGS = button("Send settings", nuv_button::kSettings, this);
    BitBtn_SETTINGS->setDefault(true);
    CheckBox1 = new QCheckBox(kCheckBoxCaption, this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    BitBtn_CONNECT = button("Check connect to Nuvoton", nuv_button::kConnect, this);
    BitBtn_CONNECT->setEnabled(false);
    BitBtn_NUV_JTAG_RD = button("READ", nuv_button::kRead, this);
    BitBtn_NUV_JTAG_RD->setEnabled(false);
    BitBtn_NUV_JTAG_WR = button("WRITE", nuv_button::kWrite, this);
    BitBtn_NUV_JTAG_WR->setEnabled(false);
    // Choosing another vector file is not offered.
    BitBtnFILE_OPEN = button("###", nuv_button::kFileOpen, this);
    BitBtnFILE_OPEN->setEnabled(false);
    StaticText_in_counter = new QLabel(this);
    StaticText_in_counter->setObjectName("StaticText_in_counter");
    StaticText_in_counter->hide();
    // Single shot at 100 ms: each start fires Timer_MSG_ERTimer once unless it is stopped or
    // restarted first.
    Timer_MSG_ER = new QTimer(this);
    Timer_MSG_ER->setObjectName("Timer_MSG_ER");
    Timer_MSG_ER->setInterval(kMessageTimerMs);
    Timer_MSG_ER->setSingleShot(true);

    auto* steps = new QHBoxLayout;
    steps->addWidget(BitBtn_SETTINGS);
    steps->addWidget(BitBtn_CONNECT);
    steps->addWidget(BitBtn_NUV_JTAG_RD);
    steps->addWidget(BitBtn_NUV_JTAG_WR);
    steps->addWidget(BitBtnFILE_OPEN);
    steps->addWidget(BitBtn_EXIT_NUV);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addLayout(steps);
    // The memo takes the stretch, so extra height goes to it.
    layout->addWidget(Memo_NUV_JTAG, 1);
    layout->addWidget(StaticText_in_counter);
    layout->addWidget(CGauge_progrss);
    resize(kWidth, kHeight);
    // Memo, gauge and exit button are registered with TaskWindow before the step lines are added
    // with addLine.
    useMemo(Memo_NUV_JTAG);
    useGauge(CGauge_progrss);
    useExit(BitBtn_EXIT_NUV);
    // One gauge unit per flash page, 512 in all.
    setGaugeMax(nuv::kPageCount);
    for (const char* line : kStepsText) addLine(line);

    // The logic is created after every widget exists and before the connections, since each lambda
    // calls into logic_.
    logic_ = std::make_unique<NuvJtagWindowLogic>(
        NuvWindowDeps{std::move(driver), *this, navigator, programFolder()});

    connect(BitBtn_SETTINGS, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_SETTINGSClick(); });
    // clicked carries the new checked state straight to CheckBox1Click; setChecked from code does
    // not emit clicked.
    connect(CheckBox1, &QCheckBox::clicked, this,
            [this](bool checked) { logic_->CheckBox1Click(checked); });
    connect(BitBtn_CONNECT, &QPushButton::clicked, this, [this] { logic_->BitBtn_CONNECTClick(); });
    connect(BitBtn_NUV_JTAG_RD, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_NUV_JTAG_RDClick(); });
    connect(BitBtn_NUV_JTAG_WR, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_NUV_JTAG_WRClick(); });
    connect(BitBtn_EXIT_NUV, &QPushButton::clicked, this,
            [this] { logic_->BitBtn_EXIT_NUVClick(); });
    connect(Timer_MSG_ER, &QTimer::timeout, this, [this] { logic_->Timer_MSG_ERTimer(); });
}

// The worker may still report to this window: stop it while the window is whole.
TForm_NUVOTON_JTAG::~TForm_NUVOTON_JTAG() {
    // Resetting in the body ends the logic before any member or base of the window is destroyed.
    logic_.reset();
}

void TForm_NUVOTON_JTAG::setMessageTimerEnabled(bool enabled) {
    // The start or stop is passed to onUiThread rather than done in place on Timer_MSG_ER.
    onUiThread(this, [this, enabled] {
        if (enabled)
            Timer_MSG_ER->start();
        else
            Timer_MSG_ER->stop();
    });
}

void TForm_NUVOTON_JTAG::clearCounterText() {
    // Same routing for the counter label, which stays hidden from construction on.
    onUiThread(this, [this] { StaticText_in_counter->clear(); });
}

}  // namespace ziv::gui
