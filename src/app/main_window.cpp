/*
 * Builds the main Qt window: a selector filled from kMainSelectorItems, Start and Exit buttons,
 * and two timers. It then creates MainWindowLogic with this window as its view and wires each
 * widget signal to a logic method. The view methods the logic may call from its worker thread pass
 * their work through onUiThread, so widgets and timers are touched on the user-interface thread.
 * Closing the window, by any means, quits the application.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/firmware_tasks.h"
#include "core/program_folder.h"
#include "gui/ui_queue.h"
#include "gui/window_style.h"

namespace ziv::gui {

namespace {
constexpr int kTimer5SecMs = 5000;
constexpr int kTimerRunMs = 300;
}  // namespace

TForm1::TForm1(std::shared_ptr<FtdiDriver> driver, UpdateWindowView& update,
               WindowNavigator& navigator)
    : QWidget(nullptr) {
    askForExactly(this, kMinimiseOnlyWindow);
    setObjectName("TForm1");
    setWindowTitle(window_caption::kMain);

    Exit = new QPushButton("Exit", this);
    Exit->setObjectName("Exit");
    MAIN_SELECTOR = new QComboBox(this);
    MAIN_SELECTOR->setObjectName("MAIN_SELECTOR");
    MAIN_SELECTOR->setEditable(false);
    MAIN_SELECTOR->setMaxVisibleItems(10);
    // Items go in the order of kMainSelectorItems, so the combo's index and the logic's selector
    // index name the same item.
    for (auto item : kMainSelectorItems)
        MAIN_SELECTOR->addItem(QString::fromUtf8(item.data(), static_cast<int>(item.size())));
    // Index 0 matches the logic's initial selectorIndex_.
    MAIN_SELECTOR->setCurrentIndex(0);
    MAIN_CONNECT = new QPushButton("Start", this);
    MAIN_CONNECT->setObjectName("MAIN_CONNECT");
    Timer_5SEC = new QTimer(this);
    Timer_5SEC->setInterval(kTimer5SecMs);
    Timer_RUN = new QTimer(this);
    Timer_RUN->setInterval(kTimerRunMs);

    auto* row = new QHBoxLayout;
    row->addWidget(MAIN_SELECTOR, 1);
    row->addWidget(MAIN_CONNECT);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(Exit, 0, Qt::AlignRight);
    setFixedSize(460, 110);

    // The folder is taken from the driver before the driver is moved into the deps.
    const auto images = firmwareFolder(driver->simulated());
    logic_ = std::make_unique<MainWindowLogic>(
        MainWindowDeps{std::move(driver), *this, update, navigator, StartLog(), images});

    // Connected only after logic_ exists: addItem and setCurrentIndex above already emit
    // currentIndexChanged while logic_ is still null.
    connect(MAIN_SELECTOR, &QComboBox::currentIndexChanged, this,
            [this](int index) { logic_->setSelectorIndex(index); });
    connect(MAIN_CONNECT, &QPushButton::clicked, this, [this] { logic_->MAIN_CONNECTClick(); });
    connect(Exit, &QPushButton::clicked, this, [this] {
        // The Exit button ends the program even if the close itself is refused.
        close();
        QCoreApplication::quit();
    });
    connect(Timer_5SEC, &QTimer::timeout, this, [this] { logic_->Timer_5SECTimer(); });
    connect(Timer_RUN, &QTimer::timeout, this, [this] { logic_->Timer_RUNTimer(); });
}

// The worker may still report to this window: stop it while the window is whole.
TForm1::~TForm1() {
    logic_.reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The base handler accepts the event, then quit ends the event loop.
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

void TForm1::showBox(bool error, const std::string& text) {
    // A modal box with its own event loop. It is reached only through onUiThread, so it runs on
    // the user-interface thread.
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    window_caption::kApplicationTitle, QString::fromStdString(text),
                    QMessageBox::Ok, this);
    widenForTitle(box);
    box.exec();
}

void TForm1::showErrorBox(const std::string& text) {
    // text is captured by copy, so the lambda does not rely on the caller's string outliving this
    // call.
    onUiThread(this, [this, text] { showBox(true, text); });
}

void TForm1::showInformationBox(const std::string& text) {
    onUiThread(this, [this, text] { showBox(false, text); });
}

void TForm1::setTimer5SecEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { enabled ? Timer_5SEC->start() : Timer_5SEC->stop(); });
}

void TForm1::setTimerRunEnabled(bool enabled) {
    onUiThread(this, [this, enabled] { enabled ? Timer_RUN->start() : Timer_RUN->stop(); });
}

}  // namespace ziv::gui
