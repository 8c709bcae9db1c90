/*
 * Builds the NPCE window's widgets, lays them out and passes every click to an NpceWindowLogic
 * that the window owns. The logic is created only after the widgets exist and are registered with
 * the TaskWindow base, because it receives this window as its view. The signal connections come
 * last because their lambdas dereference logic_.
 */
#include "tasks/npce/npce_window.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "core/colour.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {
constexpr int kWidth = 931;
constexpr int kHeight = 282;

// Uses the explicit size, so the id needs no terminating zero.
QString qs(ButtonId id) {
    return QString::fromUtf8(id.data(), static_cast<int>(id.size()));
}
}  // namespace

TNPCE_FORM::TNPCE_FORM(std::shared_ptr<FtdiDriver> driver, WindowNavigator& navigator)
    : TaskWindow("TNPCE_FORM", window_caption::kNpce) {
    const QFont courier = courierFont();
    setFont(courier);

    CheckBox_EXTBOARD = new QCheckBox(npce_text::kExtBoardCaption, this);
    CheckBox_EXTBOARD->setObjectName("CheckBox_EXTBOARD");
    // This runs before any connection exists, so the initial state never reaches the logic.
    CheckBox_EXTBOARD->setChecked(false);
    NPCE_READ = new QPushButton("Nuvoton_READ", this);
    // The buttons' object names are the npce_button ids, which are the same strings the logic
    // passes as ButtonId.
    NPCE_READ->setObjectName(qs(npce_button::kRead));
    setButtonTextColour(NPCE_READ, colour::kDarkGreen);
    NPCE_WRITE = new QPushButton("Nuvoton_WRITE", this);
    NPCE_WRITE->setObjectName(qs(npce_button::kWrite));
    setButtonTextColour(NPCE_WRITE, colour::kRed);
    EXIT_NPCE = new QPushButton("EXIT", this);
    EXIT_NPCE->setObjectName(qs(npce_button::kExit));
    NPCE_Memo = new Memo(this);
    NPCE_Memo->setObjectName("NPCE_Memo");
    CGauge_NPCE = new ColourGauge(this);
    CGauge_NPCE->setObjectName("CGauge_NPCE");
    QFont bold = courier;
    bold.setBold(true);
    CGauge_NPCE->setFont(bold);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(CheckBox_EXTBOARD);
    buttons->addWidget(NPCE_READ);
    buttons->addWidget(NPCE_WRITE);
    buttons->addWidget(EXIT_NPCE);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addLayout(buttons, 0, 0);
    layout->addWidget(NPCE_Memo, 0, 1);
    // Row 1 spans both columns, so the gauge runs under both the buttons and the memo; column 1
    // takes all the spare width.
    layout->addWidget(CGauge_NPCE, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setFixedSize(kWidth, kHeight);
    useMemo(NPCE_Memo);
    useGauge(CGauge_NPCE);
    useExit(EXIT_NPCE);
    // The worker's progress reaches 512 on the last block: counter 256 times 2 for a read or
    // verification, and counter 512 for a write.
    setGaugeMax(npce::kGaugeMax);

    logic_ = std::make_unique<NpceWindowLogic>(NpceWindowDeps{std::move(driver), *this, navigator});

    connect(CheckBox_EXTBOARD, &QCheckBox::toggled, this,
            [this](bool checked) { logic_->CheckBox_EXTBOARDClick(checked); });
    connect(NPCE_READ, &QPushButton::clicked, this, [this] { logic_->NPCE_READClick(); });
    connect(NPCE_WRITE, &QPushButton::clicked, this, [this] { logic_->NPCE_WRITEClick(); });
    connect(EXIT_NPCE, &QPushButton::clicked, this, [this] { logic_->EXIT_NPCEClick(); });
}

// The worker may still report to this window: stop it while the window is whole.
TNPCE_FORM::~TNPCE_FORM() {
    logic_.reset();
}

}  // namespace ziv::gui
