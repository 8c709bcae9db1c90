#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "app/main_window.h"
#include "app/update_window.h"
#include "core/colour.h"
#include "gui/application.h"
#include "gui_support.h"
#include "support/recorder.h"

namespace ziv {
namespace {

QMessageBox* openPrompt() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

void start(gui::Application& app, const char* caption) {
    auto& main = app.mainWindow();
    main.show();
    main.MAIN_SELECTOR->setCurrentText(caption);
    QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
}

TEST(UpdateWindowGui, StaysOnTopWithoutTitleBarButtons) {
    auto s = test::simulateForGui("identity=ENE_EDID_KB");
    gui::Application app(s.driver);
    auto& update = app.updateWindow();
    EXPECT_EQ(update.windowTitle().toStdString(), "Update FW for PCB2 and PCB3");
    const auto flags = update.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(update.SpeedButton_UPD_EXIT->text().toStdString(), "EXIT");
    EXPECT_FALSE(update.SpeedButton_UPD_EXIT->isEnabled());
    EXPECT_EQ(update.CGauge_UPD->colour(), colour::kBlue);
    EXPECT_EQ(update.TimerMSG->interval(), 200);
    EXPECT_FALSE(update.TimerMSG->isActive());
    // The title bar's close does nothing.
    update.show();
    update.close();
    EXPECT_TRUE(update.isVisible());
}

TEST(UpdateWindowGui, SilentZivIsReflashedAndTheTaskWindowOpens) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("silent,reset=100");
    gui::Application app(s.driver);
    start(app, "ITE");
    QWidget* ite = app.registry().window(WindowId::Ite);
    ASSERT_TRUE(test::processEventsUntil([&] { return ite->isVisible(); }, 10000));
    EXPECT_FALSE(app.updateWindow().isVisible());
    EXPECT_FALSE(app.mainWindow().isVisible());
    const auto memo = app.updateWindow().Memo_UPDATE->toPlainText().toStdString();
    EXPECT_NE(memo.find("BOOT M88 connected - BOOT_M88_V2 "), std::string::npos) << memo;
    EXPECT_NE(memo.find("Exit from BOOT and RUN ... "), std::string::npos) << memo;
}

TEST(UpdateWindowGui, FailureLeavesExitWhichClearsAndHides) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=V42,refuse=0");
    gui::Application app(s.driver);
    start(app, "ITE");
    auto& update = app.updateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return update.SpeedButton_UPD_EXIT->isEnabled(); }));
    EXPECT_TRUE(update.isVisible());
    const auto memo = update.Memo_UPDATE->toPlainText().toStdString();
    EXPECT_NE(memo.find("ERROR FW upgrade!\nFlashing M88 error!"), std::string::npos) << memo;
    QTest::mouseClick(update.SpeedButton_UPD_EXIT, Qt::LeftButton);
    EXPECT_FALSE(update.isVisible());
    EXPECT_TRUE(update.Memo_UPDATE->toPlainText().isEmpty());
    EXPECT_FALSE(update.SpeedButton_UPD_EXIT->isEnabled());
    EXPECT_TRUE(app.mainWindow().isVisible());
}

// A ZIV held by another program: the memo names the port's reason before the wake-up's
// failure, and the start log after the lines of Start's open.
TEST(UpdateWindowGui, ABusyPortIsNamedInTheMemoAndTheStartLog) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("noopen=0");
    gui::Application app(s.driver);
    start(app, "ITE");
    auto& update = app.updateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return update.SpeedButton_UPD_EXIT->isEnabled(); }));
    const std::string busy = "simulated device 0: busy (held by another program)";
    EXPECT_EQ(update.Memo_UPDATE->toPlainText().toStdString(),
              "Current version of FW -> FTDI found, ERROR answer\nUser select -> ITE\n"
              "*** PLEASE PUSH RESET BUTTON ! ***\n" +
                  busy + "\nYou did not press the reset button or error response BOOT_loader");
    const auto log = test::readLines(dir.path() / "Start_log.txt");
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"NOT ANSWER ", busy, "ReadThread_UPD start ... "}));
}

// The reset prompt comes up while the worker keeps probing, and stays the only one.
TEST(UpdateWindowGui, ResetPromptDoesNotStopTheVersion3Update) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=M328_EPM240_v18,reset=1500");
    gui::Application app(s.driver);
    start(app, "MEC jtag");
    ASSERT_TRUE(test::processEventsUntil([] { return openPrompt() != nullptr; }));
    EXPECT_EQ(openPrompt()->text().toStdString(), " Please press the reset button on the ZIV!");
    EXPECT_EQ(openPrompt()->icon(), QMessageBox::Information);
    QWidget* mec = app.registry().window(WindowId::Mec16);
    // Nobody answers the prompt; the update goes on and the task window opens.
    ASSERT_TRUE(test::processEventsUntil([&] { return mec->isVisible(); }, 10000));
    int prompts = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w))
            ++prompts;
    EXPECT_LE(prompts, 1);
    EXPECT_EQ(openPrompt(), nullptr);  // closed with the update window
}

// While a version-3 ZIV waits for its reset button, EXIT is enabled and cancels the wait: the
// ZIV hears nothing more, and EXIT then closes the window as after any failure.
TEST(UpdateWindowGui, ExitCancelsTheVersion3ResetWait) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=M328_EPM240_v18,reset=never");
    gui::Application app(s.driver);
    start(app, "MEC jtag");
    auto& update = app.updateWindow();
    auto& exit = *update.SpeedButton_UPD_EXIT;
    // The operator puts the reset prompt away and gives up.
    ASSERT_TRUE(test::processEventsUntil([] { return openPrompt() != nullptr; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return exit.isEnabled(); }));
    openPrompt()->button(QMessageBox::Ok)->click();
    const std::size_t bytesAtClick = s.ziv->receivedBytes().size();
    QTest::mouseClick(&exit, Qt::LeftButton);
    // The memo's line comes after EXIT was disabled for the end of the wait and before it
    // is enabled for the failure.
    const auto lastLine = [&] {
        const auto memo = update.Memo_UPDATE->toPlainText().toStdString();
        return memo.substr(memo.rfind('\n') + 1);
    };
    ASSERT_TRUE(test::processEventsUntil([&] {
        return lastLine() == "Update cancelled." && exit.isEnabled() &&
               !app.mainWindow().logic().workerRunning();
    })) << update.Memo_UPDATE->toPlainText().toStdString();
    EXPECT_TRUE(update.isVisible());
    EXPECT_EQ(test::readLines(dir.path() / "Start_log.txt").back(), "Update cancelled.");
    const auto bytes = s.ziv->receivedBytes();
    EXPECT_LE(bytes.size(), bytesAtClick + 1);
    EXPECT_TRUE(std::all_of(bytes.begin() + 1, bytes.end(), [](auto b) { return b == '+'; }));

    QTest::mouseClick(&exit, Qt::LeftButton);
    EXPECT_FALSE(update.isVisible());
    EXPECT_TRUE(update.Memo_UPDATE->toPlainText().isEmpty());
    EXPECT_FALSE(exit.isEnabled());
    EXPECT_TRUE(app.mainWindow().isVisible());
}

}  // namespace
}  // namespace ziv
