// The window manager's close (its button, Alt+F4) on every task window and on the update
// window. Idle, it does what the window's EXIT does; during an operation it is refused and the
// operation goes on. The program never ends through it, even with the main window hidden.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "app/main_window.h"
#include "app/update_window.h"
#include "gui/application.h"
#include "gui_support.h"
#include "support/recorder.h"
#include "tasks/edid/edid_window.h"
#include "tasks/ite/ite_window.h"
#include "tasks/kb901x_form/kb90_window.h"
#include "tasks/keyboard/keyboard_window.h"
#include "tasks/mec16xx/mec_window.h"
#include "tasks/npce/npce_window.h"
#include "tasks/nuvoton_jtag_form/nuv_window.h"

namespace ziv {
namespace {

// Runs `action` inside the application's own event loop, where a window that goes as the
// last visible one would end the program; true when the loop still ran `ms` later.
bool programStillRunsAfter(const std::function<void()>& action, int ms = 250) {
    // Only the end timer exits with 77. Any other return, such as the one from a quit when the
    // last visible window closes, means the loop ended before the timer fired.
    constexpr int kStillRunning = 77;
    QTimer act;
    act.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, action);
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    // A zero-delay timer makes the action run inside exec(), where closing the last window can end
    // the loop.
    act.start(0);
    end.start(ms);
    return QCoreApplication::exec() == kStillRunning;
}

// Looks the memo up by object name. The name must exist in the window, since the lookup result is
// used without a check.
std::string memoOf(QWidget* window, const char* memo) {
    return window->findChild<QPlainTextEdit*>(memo)->toPlainText().toStdString();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CloseRequest : public ::testing::Test {
public:
    // Writes a one-board ITE database into the temporary directory, then builds the simulated ZIV
    // and the application on the simulator's driver.
    void build(const std::string& options) {
        std::ofstream(dir.path() / ite::kIteDatabaseName, std::ios::binary)
            << "Board A PD0=30 PD1=29 PD2=28 PD3=27 PD4=26 PD5=25 PD6=24 PD7=23 BUSY=12 STB=5 "
               "AFD=4 INIT=3 SLIN=6 KSI4=20 KSI5=21 KB_pins=30 FLASH=56\n";
        sim = test::simulateForGui(options);
        app = std::make_unique<gui::Application>(sim.driver);
    }
    // Shown the way Start shows it: the main window hidden behind it.
    template <class W>
    W& show(WindowId id) {
        // Every modal dialog is answered at once. A file dialog gets dump.bin in the temporary
        // directory, and anything else gets Ok, so no dialog blocks the test.
        auto* w = static_cast<W*>(app->registry().window(id));
        w->runModal = [this](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(QString::fromStdString((dir.path() / "dump.bin").string()));
                return int(QDialog::Accepted);
            }
            return int(QMessageBox::Ok);
        };
        app->mainWindow().hide();
        w->show();
        return *w;
    }
    QWidget& main() { return app->mainWindow(); }

    test::ScopedTempDir dir;
    sim::SimSetup sim;
    std::unique_ptr<gui::Application> app;
};

struct TaskCase {
    const char* name;
    std::string sim;
    WindowId id;
    // Starts the operation on the shown window; true once it runs.
    std::function<bool(CloseRequest&)> begin;
    // True while the window's operation is still running.
    std::function<bool(QWidget&)> busy;
    // The operation's own end (the memo's last word on it), not an interruption.
    std::function<bool(QWidget&)> endedByItself;
    // For an operation that runs until the operator ends it.
    std::function<void(QWidget&)> finish = {};
};

// Adapts a check written for the concrete window type to a QWidget&. The cast is only right when
// the widget really is a W.
template <class W, class F>
std::function<bool(QWidget&)> on(F f) {
    return [f](QWidget& w) { return f(static_cast<W&>(w)); };
}

// Each case pairs simulator options with the clicks that start one long operation, plus checks for
// "running" and for "ended by itself".
std::vector<TaskCase> taskCases() {
    using namespace gui;
    return {
        {"EDID", "edid_cut=100", WindowId::Edid,
         [](CloseRequest& t) {
             auto& w = t.show<TEDID_form>(WindowId::Edid);
             QTest::mouseClick(w.EDID_READ, Qt::LeftButton);
             return true;
         },
         on<TEDID_form>([](auto& w) { return w.logic().state() != EdidState::NONE; }),
         on<TEDID_form>([](auto& w) {
             return contains(memoOf(&w, "EDID_Memo"),
                             "EEPROM does not respond, check the connection !!!");
         })},
        {"KB90xx", "kb90readus=4000", WindowId::Kb90,
         [](CloseRequest& t) {
             auto& w = t.show<TKB901X_forms>(WindowId::Kb90);
             QTest::mouseClick(w.KB901X_READ, Qt::LeftButton);
             return true;
         },
         on<TKB901X_forms>([](auto& w) { return w.logic().state() != Kb90State::NONE; }),
         on<TKB901X_forms>([](auto& w) {
             return contains(memoOf(&w, "KB901X_Memo"), "Reading completed successfully.");
         })},
        {"keyboard", "key=3-7", WindowId::KeyboardTest,
         [](CloseRequest& t) {
             auto& w = t.show<TKeyboard_testing>(WindowId::KeyboardTest);
             QTest::mouseClick(w.START_SCAN, Qt::LeftButton);
             return true;
         },
         on<TKeyboard_testing>([](auto& w) { return w.START_SCAN->text() == "STOP"; }),
         on<TKeyboard_testing>([](auto& w) { return w.START_SCAN->text() == "START SCAN"; }),
         [](QWidget& w) {  // the scan runs until STOP
             QTest::mouseClick(static_cast<TKeyboard_testing&>(w).START_SCAN, Qt::LeftButton);
         }},
        {"MEC16xx", "identity=V42,mecreadus=10000", WindowId::Mec16,
         [](CloseRequest& t) {
             auto& w = t.show<TMEC16_Form>(WindowId::Mec16);
             QTest::mouseClick(w.BitBtn_RD_MEC16, Qt::LeftButton);
             return true;
         },
         on<TMEC16_Form>([](auto& w) { return w.logic().operation() != MecOperation::NONE; }),
         on<TMEC16_Form>([](auto& w) {
             const auto memo = memoOf(&w, "Memo_MEC16");
             // A "User break" in the memo would mean the close interrupted the read instead of
             // being refused.
             return contains(memo, "Read FLASH complete.") && !contains(memo, "User break");
         })},
        {"ITE", "identity=ITE2,itereadus=6000", WindowId::Ite,
         [](CloseRequest& t) {
             auto& w = t.show<TITE_FORM>(WindowId::Ite);
             // Setup and the connection check must finish, with the read button enabled and the
             // mode back to NONE, before the read can start. If they never do, begin returns false
             // and the busy test's ASSERT fails.
             emit w.ITE_ComboBox_MB_SWITCH->activated(2);
             QTest::mouseClick(w.ITE_SETUP_BitBtn, Qt::LeftButton);
             QTest::mouseClick(w.ITE_CHECK_CON_BitBtn, Qt::LeftButton);
             if (!test::processEventsUntil([&] {
                     return w.ITE_READ_BitBtn->isEnabled() &&
                            w.logic().mode() == ite::IteMode::NONE;
                 }))
                 return false;
             QTest::mouseClick(w.ITE_READ_BitBtn, Qt::LeftButton);
             return true;
         },
         on<TITE_FORM>([](auto& w) { return w.logic().mode() != ite::IteMode::NONE; }),
         on<TITE_FORM>(
             [](auto& w) { return contains(memoOf(&w, "ITE_Memo_ENG"), "Reading complete. "); })},
        {"NPCE", "identity=NPCE,npcereadus=5000", WindowId::Npce,
         [](CloseRequest& t) {
             auto& w = t.show<TNPCE_FORM>(WindowId::Npce);
             QTest::mouseClick(w.NPCE_READ, Qt::LeftButton);
             return true;
         },
         on<TNPCE_FORM>([](auto& w) { return w.logic().state() != NpceState::NONE; }),
         on<TNPCE_FORM>(
             [](auto& w) { return contains(memoOf(&w, "NPCE_Memo"), "Reading complete ..."); })},
        {"Nuvoton JTAG", "identity=NUV_EPM240,nuvreadus=4000", WindowId::NuvotonJtag,
         [](CloseRequest& t) {
             auto& w = t.show<TForm_NUVOTON_JTAG>(WindowId::NuvotonJtag);
             QTest::mouseClick(w.BitBtn_SETTINGS, Qt::LeftButton);
             QTest::mouseClick(w.BitBtn_CONNECT, Qt::LeftButton);
             // Connecting must enable the read button before it can be clicked. If it never does,
             // begin returns false.
             if (!test::processEventsUntil([&] { return w.BitBtn_NUV_JTAG_RD->isEnabled(); }))
                 return false;
             QTest::mouseClick(w.BitBtn_NUV_JTAG_RD, Qt::LeftButton);
             return true;
         },
         on<TForm_NUVOTON_JTAG>([](auto& w) { return w.logic().state() != NuvState::NONE; }),
         on<TForm_NUVOTON_JTAG>(
             [](auto& w) { return contains(memoOf(&w, "Memo_NUV_JTAG"), "Reading complete. "); })},
    };
}

// Each case builds a fresh application and resets it at the end, so no window state leaks into the
// next case.
TEST_F(CloseRequest, IdleTaskWindowGoesBackToTheMainWindow) {
    for (const TaskCase& c : taskCases()) {
        SCOPED_TRACE(c.name);
        build(c.sim);
        QWidget* w = app->registry().window(c.id);
        app->mainWindow().hide();
        w->show();
        EXPECT_TRUE(programStillRunsAfter([&] { w->close(); }));
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(main().isVisible());
        app.reset();
    }
}

TEST_F(CloseRequest, BusyTaskWindowStaysAndItsOperationGoesOn) {
    for (const TaskCase& c : taskCases()) {
        SCOPED_TRACE(c.name);
        build(c.sim);
        QWidget& w = *app->registry().window(c.id);
        ASSERT_TRUE(c.begin(*this));
        ASSERT_TRUE(c.busy(w));
        // Both ways a close comes: the title bar's, and a close event sent to the window.
        EXPECT_TRUE(programStillRunsAfter([&] { w.close(); }));
        QCloseEvent event;
        QCoreApplication::sendEvent(&w, &event);
        EXPECT_FALSE(event.isAccepted());
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(main().isVisible());
        EXPECT_TRUE(c.busy(w));
        if (c.finish)
            c.finish(w);
        // Allows up to 20000 ms for the operation to stop. Then it waits up to 2000 ms for the
        // memo's final line, which can arrive after the state changes.
        ASSERT_TRUE(test::processEventsUntil([&] { return !c.busy(w); }, 20000));
        test::processEventsUntil([&] { return c.endedByItself(w); }, 2000);
        EXPECT_TRUE(c.endedByItself(w));
        EXPECT_TRUE(w.isVisible());
        app.reset();
    }
}

TEST_F(CloseRequest, UpdateWindowAfterAFailureDoesWhatExitDoes) {
    // With refuse=0 the connect fails and leaves the update window with EXIT enabled. Closing it
    // must then hide it, clear its memo, disable EXIT and show the main window, as EXIT does.
    build("identity=V42,refuse=0");
    auto& main = app->mainWindow();
    main.show();
    main.MAIN_SELECTOR->setCurrentText("ITE");
    QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
    auto& update = app->updateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return update.SpeedButton_UPD_EXIT->isEnabled(); }));
    EXPECT_TRUE(programStillRunsAfter([&] { update.close(); }));
    EXPECT_FALSE(update.isVisible());
    EXPECT_TRUE(update.Memo_UPDATE->toPlainText().isEmpty());
    EXPECT_FALSE(update.SpeedButton_UPD_EXIT->isEnabled());
    EXPECT_TRUE(main.isVisible());
}

// While a version-3 ZIV waits for its reset button EXIT cancels the wait; a close must not.
TEST_F(CloseRequest, UpdateWindowDuringTheResetWaitStaysAndWaits) {
    // With reset=never the reset wait never ends on its own. A close must leave the window shown,
    // the worker running and no cancellation in the memo.
    build("identity=M328_EPM240_v18,reset=never");
    auto& main = app->mainWindow();
    main.show();
    main.MAIN_SELECTOR->setCurrentText("MEC jtag");
    QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
    auto& update = app->updateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return update.SpeedButton_UPD_EXIT->isEnabled(); }));
    EXPECT_TRUE(programStillRunsAfter([&] { update.close(); }));
    EXPECT_TRUE(update.isVisible());
    EXPECT_TRUE(main.logic().workerRunning());
    EXPECT_FALSE(update.Memo_UPDATE->toPlainText().contains("Update cancelled."));
    // EXIT still cancels it.
    QTest::mouseClick(update.SpeedButton_UPD_EXIT, Qt::LeftButton);
    EXPECT_TRUE(test::processEventsUntil([&] {
        return !main.logic().workerRunning() &&
               update.Memo_UPDATE->toPlainText().endsWith("Update cancelled.");
    }));
}

}  // namespace
}  // namespace ziv
