#include "app/update_window.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "core/colour.h"
#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {
constexpr int kTimerMsgMs = 200;

// The main window's worker runs the update this window reports; EXIT shares its state.
std::shared_ptr<UpdateExit> mainWindowsUpdateExit(WindowRegistry& registry) {
    auto* main = dynamic_cast<TForm1*>(registry.window(WindowId::Main));
    return main ? main->logic().updateExit() : nullptr;
}
}  // namespace

TUPDATE_FORM::TUPDATE_FORM(WindowRegistry& registry) : QWidget(nullptr) {
    // No title-bar button at all; it stays above the window that started the update.
    askForExactly(this, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowStaysOnTopHint);
    setObjectName("TUPDATE_FORM");
    setWindowTitle(window_caption::kUpdate);
    Memo_UPDATE = new Memo(this);
    Memo_UPDATE->setObjectName("Memo_UPDATE");
    SpeedButton_UPD_EXIT = new QPushButton("EXIT", this);
    SpeedButton_UPD_EXIT->setObjectName("SpeedButton_UPD_EXIT");
    SpeedButton_UPD_EXIT->setEnabled(false);
    CGauge_UPD = new ColourGauge(this);
    CGauge_UPD->setObjectName("CGauge_UPD");
    CGauge_UPD->setColour(colour::kBlue);
    TimerMSG = new QTimer(this);
    TimerMSG->setInterval(kTimerMsgMs);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo_UPDATE, 1);
    layout->addWidget(CGauge_UPD);
    layout->addWidget(SpeedButton_UPD_EXIT, 0, Qt::AlignRight);
    resize(520, 380);

    logic_ = std::make_unique<UpdateWindowLogic>(*this, registry, mainWindowsUpdateExit(registry));
    connect(SpeedButton_UPD_EXIT, &QPushButton::clicked, this,
            [this] { logic_->SpeedButton_UPD_EXITClick(); });
    connect(TimerMSG, &QTimer::timeout, this, [this] { logic_->TimerMSGTimer(); });
}

void TUPDATE_FORM::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (SpeedButton_UPD_EXIT->isEnabled())
        logic_->closeRequest();
}

void TUPDATE_FORM::addLine(const std::string& line) {
    onUiThread(this, [this, line] { Memo_UPDATE->addLine(line); });
}

void TUPDATE_FORM::clearMemo() {
    onUiThread(this, [this] { Memo_UPDATE->clearLines(); });
}

void TUPDATE_FORM::setGaugeMax(std::int64_t max) {
    onUiThread(this, [this, max] { CGauge_UPD->setMaximum64(max); });
}

void TUPDATE_FORM::setGaugeProgress(std::int64_t progress) {
    onUiThread(this, [this, progress] { CGauge_UPD->setProgress64(progress); });
}

void TUPDATE_FORM::setExitEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { SpeedButton_UPD_EXIT->setEnabled(enabled); });
}

void TUPDATE_FORM::setTimerMsgEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { enabled ? TimerMSG->start() : TimerMSG->stop(); });
}

// The reset prompt must not hold up the worker's reports while the operator reads it, so
// the box is shown without a nested event loop of its own.
void TUPDATE_FORM::showInformationBox(const std::string& text) {
    onUiThread(this, [this, text] {
        auto* box = new QMessageBox(QMessageBox::Information, window_caption::kApplicationTitle,
                                    QString::fromStdString(text), QMessageBox::Ok, this);
        box->setObjectName("UpdateInformationBox");
        widenForTitle(*box);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        prompt_ = box;
    });
}

// Once the window goes (success, or EXIT after a failure) the prompt has nothing to ask.
void TUPDATE_FORM::hideEvent(QHideEvent* event) {
    if (prompt_)
        prompt_->close();
    QWidget::hideEvent(event);
}

}  // namespace ziv::gui
