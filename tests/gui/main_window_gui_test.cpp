/*
 * Drives the main window over a simulated ZIV and checks three things: its startup layout, where
 * the Start button leads, and the testing window's report. Each test builds the simulation first
 * and hands its driver to gui::Application. The application owns the task windows, the registry
 * used to find them and the update window. Start's result comes after event processing rather than
 * inside the click, so tests pump events until the expected window shows.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "app/update_window.h"
#include "gui/application.h"
#include "gui_support.h"
#include "support/recorder.h"
#include "tasks/testconnect/testconnect_window.h"

namespace ziv {
namespace {

TEST(MainWindowGui, TenWindowsInOrderOnlyMainVisible) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=ENE_EDID_KB");
    gui::Application app(s.driver);
    app.mainWindow().show();
    const char* expected[] = {
        "TForm1",      "TEDID_form", "TKB901X_forms", "TKeyboard_testing", "TTESTING",
        "TMEC16_Form", "TITE_FORM",  "TNPCE_FORM",    "TUPDATE_FORM",      "TForm_NUVOTON_JTAG"};
    // The size is asserted first so the loop cannot index past a shorter list; windows() is
    // compared by position, so creation order matters.
    ASSERT_EQ(app.windows().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(app.windows()[i]->objectName().toStdString(), expected[i]);
        // Only index 0, the main form, is visible after show(); every task window stays hidden
        // until Start selects it.
        EXPECT_EQ(app.windows()[i]->isVisible(), i == 0) << expected[i];
    }
}

TEST(MainWindowGui, CaptionSelectorAndStartOnPleaseSelect) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=ENE_EDID_KB");
    gui::Application app(s.driver);
    auto& main = app.mainWindow();
    main.show();
    EXPECT_EQ(main.windowTitle().toStdString(),
              "Tarvelund_ZIV  VER 4.D   15/06/2019   for PCB2 only");
    const char* items[] = {"Please select ", "Keyboard testing", "NUVOTON spi", "NUVOTON jtag",
                           "ENE KB90XX",     "MEC jtag",         "EDID lcd",    "ITE"};
    ASSERT_EQ(main.MAIN_SELECTOR->count(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(main.MAIN_SELECTOR->itemText(i).toStdString(), items[i]);
    EXPECT_EQ(main.MAIN_SELECTOR->currentIndex(), 0);
    EXPECT_EQ(main.MAIN_CONNECT->text().toStdString(), "Start");
    EXPECT_EQ(main.Exit->text().toStdString(), "Exit");
    EXPECT_FALSE(main.Timer_5SEC->isActive());
    EXPECT_FALSE(main.Timer_RUN->isActive());
    EXPECT_EQ(main.Timer_5SEC->interval(), 5000);
    EXPECT_EQ(main.Timer_RUN->interval(), 300);

    // Index 0 is the "Please select " placeholder, so Start must do nothing. The 50 ms wait lets
    // queued work run before the test checks two things: the device was never opened, and no
    // Start_log.txt exists under dir.
    QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(s.ziv->openCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Start_log.txt"));
}

TEST(MainWindowGui, StartWithMatchingFirmwareOpensTheTaskWindow) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=ENE_EDID_KB");
    gui::Application app(s.driver);
    auto& main = app.mainWindow();
    main.show();
    // With the ENE_EDID_KB identity, Start on this entry opens the EDID window directly, so the
    // update window must stay hidden.
    main.MAIN_SELECTOR->setCurrentIndex(6);  // "EDID lcd"
    QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
    QWidget* edid = app.registry().window(WindowId::Edid);
    ASSERT_TRUE(test::processEventsUntil([&] { return edid->isVisible(); }));
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(app.updateWindow().isVisible());
}

TEST(MainWindowGui, TestWindowReportsTheZiv) {
    auto s = test::simulateForGui("identity=NPCE");
    gui::Application app(s.driver);
    auto* testing = static_cast<gui::TTESTING*>(app.registry().window(WindowId::Testing));
    EXPECT_EQ(testing->windowTitle().toStdString(), "Test vcom port and device");
    // The memo is compared whole, so any added or reordered line in the report fails the test.
    QTest::mouseClick(testing->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(testing->Test_memo->toPlainText().toStdString(),
              "\nNumber of VCOM ports found on the machine: 1\n>>>\nOpen VCOM0\n"
              "FTDI DRIVER version -> 21218\nPROG version FW -> NPCE");
}

}  // namespace
}  // namespace ziv
