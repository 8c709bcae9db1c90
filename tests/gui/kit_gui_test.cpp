// The Qt side of the task-window kit offscreen: titles and title-bar buttons as described,
// every gauge step shown, disabled buttons greyed, and a window that keeps painting while
// its worker waits on the ZIV.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <fstream>

#include "app/main_window.h"
#include "app/update_window.h"
#include "core/colour.h"
#include "gui/application.h"
#include "gui/window_registry.h"
#include "gui/window_style.h"
#include "gui_support.h"
#include "support/recorder.h"
#include "tasks/edid/edid_window.h"
#include "tasks/kb901x_form/kb90_window.h"

namespace ziv {
namespace {

struct NoWindows final : WindowNavigator {
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}
};

const char* captionOf(WindowId id) {
    switch (id) {
        case WindowId::Main:
            return window_caption::kMain;
        case WindowId::Edid:
            return window_caption::kEdid;
        case WindowId::Kb90:
            return window_caption::kKb90;
        case WindowId::KeyboardTest:
            return window_caption::kKeyboard;
        case WindowId::Testing:
            return window_caption::kTesting;
        case WindowId::Mec16:
            return window_caption::kMec16;
        case WindowId::Ite:
            return window_caption::kIte;
        case WindowId::Npce:
            return window_caption::kNpce;
        case WindowId::Update:
            return window_caption::kUpdate;
        case WindowId::NuvotonJtag:
            return window_caption::kNuvotonJtag;
    }
    return "";
}

// The window manager gets exactly the flags a window asks for: the main and task windows
// only a minimise button (no window menu, which would bring a close button), the update
// window none; the test window keeps the usual ones. The toolkit appends nothing to titles.
TEST(KitWindows, TitlesAndTitleBarButtonsAsDescribed) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("");
    gui::Application app(s.driver);
    const Qt::WindowFlags noButtons =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;
    for (WindowId id : kWindowCreationOrder) {
        QWidget* w = app.registry().window(id);
        SCOPED_TRACE(std::string(windowClassName(id)));
        ASSERT_NE(w, nullptr);
        w->winId();  // the platform window, as showing it makes it
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowTitle().toStdString(), captionOf(id));
        EXPECT_EQ(w->windowHandle()->title().toStdString(), captionOf(id));
        const Qt::WindowFlags flags = w->windowHandle()->flags();
        if (id == WindowId::Testing)
            continue;
        EXPECT_EQ(flags, id == WindowId::Update ? noButtons : gui::kMinimiseOnlyWindow);
        EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
        EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    }
    // No display name of the application's own: the platform would append it to every
    // title. Without one, the display name follows the application name.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("probe");
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "probe");
    QCoreApplication::setApplicationName(name);
}

struct Kb90Window {
    explicit Kb90Window(const std::string& options) {
        sim = test::simulateForGui(options);
        window = std::make_unique<gui::TKB901X_forms>(sim.driver, registry);
        registry.add(WindowId::Kb90, window.get());
        window->show();
    }
    test::ScopedTempDir dir;
    sim::SimSetup sim;
    gui::WindowRegistry registry;
    std::unique_ptr<gui::TKB901X_forms> window;
};

// What the screen shows of `widget`, from the window's backing store.
QImage onScreen(QWidget* widget) {
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage rendered(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A write failing at block 100 leaves the gauge at 100 × 64 of 32768 (19.5 %) on screen,
// not at the last whole percent painted before it.
TEST(KitWindows, GaugeShowsTheLastStepBeforeAFailure) {
    Kb90Window k("kb90lost=write:100");
    auto& w = *k.window;
    const auto image = k.dir.path() / "image.bin";
    std::ofstream(image, std::ios::binary) << std::string(131072, 'A');
    w.runModal = [&](QDialog& dialog) {
        auto& d = dynamic_cast<QFileDialog&>(dialog);
        d.selectFile(QString::fromStdString(image.string()));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(w.KB901X_WRITE, Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return w.EXIT_KB901X->isEnabled(); }, 15000));
    EXPECT_NE(w.KB901X_Memo->toPlainText().toStdString().find(
                  "!!! Lost Communication with ENE or timeout !!! "),
              std::string::npos);
    EXPECT_EQ(w.CGauge_KB901X->value(), 6400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    EXPECT_EQ(onScreen(w.CGauge_KB901X), rendered(w.CGauge_KB901X));
}

bool showsRedText(QWidget* button) {
    const QImage image = rendered(button);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    return false;
}

// A button with its own colour greys like any other when disabled, and takes the colour
// back when enabled again.
TEST(KitWindows, DisabledButtonLooksDisabled) {
    Kb90Window k("");
    auto& w = *k.window;
    ASSERT_TRUE(showsRedText(w.KB901X_WRITE));
    w.setButtonEnabled(kb90_button::kWrite, false);
    EXPECT_FALSE(w.KB901X_WRITE->isEnabled());
    EXPECT_FALSE(showsRedText(w.KB901X_WRITE));
    w.setButtonEnabled(kb90_button::kWrite, true);
    EXPECT_TRUE(showsRedText(w.KB901X_WRITE));
}

// The EDID exchange runs on the worker: the click returns at once, the window paints the
// first line while the ZIV is silent, and the buttons are refused until it is over.
TEST(KitWindows, EdidWindowPaintsWhileTheZivIsSilent) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("edid_cut=100");  // the ZIV falls silent mid-answer
    NoWindows nav;
    gui::TEDID_form window(s.driver, nav);
    window.show();
    int dialogs = 0;
    window.runModal = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window.EDID_READ, Qt::LeftButton);
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_EQ(window.logic().state(), EdidState::Reading);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return window.EDID_Memo->toPlainText().endsWith("Reading EEPROM ..."); }, 1000));
    EXPECT_EQ(window.logic().state(), EdidState::Reading);
    QTest::mouseClick(window.EDID_WRITE, Qt::LeftButton);
    QTest::mouseClick(window.EXIT_EDID, Qt::LeftButton);
    EXPECT_EQ(dialogs, 0);
    ASSERT_TRUE(
        test::processEventsUntil([&] { return window.logic().state() == EdidState::NONE; }, 10000));
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(window.EDID_Memo->toPlainText().contains(
        "EEPROM does not respond, check the connection !!!"));
    EXPECT_EQ(dialogs, 0);
}

}  // namespace
}  // namespace ziv
