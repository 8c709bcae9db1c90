/*
 * Checks the MEC16 task window in three ways: its controls and help text when built directly, the
 * connection check reached from the main window's Start on two ZIV identities, and stopping a
 * flash read part way. The stop test builds the form with a local WindowRegistry and registers it
 * there. It also replaces the window's runModal hook so the save dialog is answered without a
 * user. Asynchronous results are awaited by pumping events until the memo, the gauge or the
 * logic's operation reaches the expected value.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTest>
#include <fstream>

#include "app/main_window.h"
#include "gui/application.h"
#include "gui/window_registry.h"
#include "gui_support.h"
#include "sim/mec16_target.h"
#include "support/recorder.h"
#include "tasks/mec16xx/mec_window.h"

namespace ziv {
namespace {

// Converts the memo to a std::string so tests can search it for fixed lines, including non-ASCII
// ones.
std::string memoText(const gui::TMEC16_Form& w) {
    return w.Memo_MEC16->toPlainText().toStdString();
}

TEST(MecWindowGui, ControlsInitialMemoAndHelp) {
    test::ScopedTempDir dir;
    auto sim = test::simulateForGui("identity=V42");
    gui::WindowRegistry registry;
    gui::TMEC16_Form w(sim.driver, registry);
    EXPECT_EQ(w.windowTitle().toStdString(), "Read and Write MEC   19_03_17");
    EXPECT_EQ(w.size(), QSize(905, 590));
    EXPECT_EQ(w.EXIT_MEC16->text().toStdString(), "STOP and EXIT");
    EXPECT_EQ(w.BitBtn_MEC16->text().toStdString(), "Check connect to MEC");
    EXPECT_EQ(w.BitBtn_RD_MEC16->text().toStdString(), "Read FLASH MEC ");
    EXPECT_EQ(w.BitBtn_MEC16_ERASE->text().toStdString(), "Erase FLASH MEC16");
    EXPECT_EQ(w.BitBtn_MEC16_WRITE->text().toStdString(), "Write FLASH MEC16");
    EXPECT_EQ(w.Label_MEC16_FWP->text().toStdString(), "If Green - Erase/Write allowed");
    EXPECT_EQ(w.Label_BootLock_MEC->text().toStdString(), "If Green - no Boot_Lock");
    EXPECT_EQ(w.CGauge_MEC16->maximum(), 768);
    EXPECT_TRUE(w.Memo_MEC16->isReadOnly());
    // "Also need write INFO" cannot be ticked.
    EXPECT_FALSE(w.CheckBox_write_mec16->isEnabled());
    w.show();
    // A click on the disabled check box must leave it unticked; the window is shown first so the
    // click reaches a visible widget.
    QTest::mouseClick(w.CheckBox_write_mec16, Qt::LeftButton);
    EXPECT_FALSE(w.CheckBox_write_mec16->isChecked());
    EXPECT_EQ(w.Memo_MEC16->lineCount(), 11);
    // rfind with start position 0 can only match at offset 0, so this checks that the memo begins
    // with this line rather than merely containing it.
    EXPECT_EQ(memoText(w).rfind("Не готова запись INFO блока \n", 0), 0u);
    QTest::mouseClick(w.BitBtn_MEC16_HELP, Qt::LeftButton);
    // Help appends 16 lines to the 11 initial ones: 11 + 16 = 27.
    EXPECT_EQ(w.Memo_MEC16->lineCount(), 27);
    EXPECT_NE(memoText(w).find("Для MBX-237 нужно посадить на землю VCI_IN1(F4)."),
              std::string::npos);
}

// From Start with "MEC jtag" on each ZIV generation: the window opens, checks the target and
// colours the shapes green.
TEST(MecWindowGui, StartThenCheckOnEachGeneration) {
    // The same flow runs once per identity; SCOPED_TRACE tags any failure with the identity that
    // produced it.
    for (const char* identity : {"identity=V42", "identity=M328_EPM240_v19"}) {
        SCOPED_TRACE(identity);
        test::ScopedTempDir dir;
        auto s = test::simulateForGui(identity);
        gui::Application app(s.driver);
        auto& main = app.mainWindow();
        main.show();
        main.MAIN_SELECTOR->setCurrentText("MEC jtag");
        QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
        auto* mec = static_cast<gui::TMEC16_Form*>(app.registry().window(WindowId::Mec16));
        // The longer 15000 ms limit covers the work Start does before the task window becomes
        // visible.
        ASSERT_TRUE(test::processEventsUntil([&] { return mec->isVisible(); }, 15000));
        QTest::mouseClick(mec->BitBtn_MEC16, Qt::LeftButton);
        // The "Close VCOM port" line marks the end of the check, so the memo is read whole only
        // after it appears.
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return memoText(*mec).find("Close VCOM port") != std::string::npos; }));
        const std::string memo = memoText(*mec);
        EXPECT_NE(memo.find("ID from MEC -> 0016 004Bh"), std::string::npos) << memo;
        EXPECT_NE(memo.find("--> Erase and Write boot allowed."), std::string::npos) << memo;
        // Green in a shape's style sheet is the state the labels describe: erase/write allowed and
        // no boot lock.
        EXPECT_NE(mec->Shape_FWP_MEC16->styleSheet().toStdString().find("rgb(0, 255, 0)"),
                  std::string::npos);
        EXPECT_NE(mec->Shape_BootLock_MEC->styleSheet().toStdString().find("rgb(0, 255, 0)"),
                  std::string::npos);
        // Leaving the MEC window hands control back to the main window, which is visible again.
        QTest::mouseClick(mec->EXIT_MEC16, Qt::LeftButton);
        EXPECT_FALSE(mec->isVisible());
        EXPECT_TRUE(main.isVisible());
    }
}

// "STOP and EXIT" during a MAIN read stops it after the current block and keeps the window;
// the dialog is answered through the window's modal hook.
TEST(MecWindowGui, StopDuringReadKeepsTheWindowOpen) {
    test::ScopedTempDir dir;
    auto sim = test::simulateForGui("identity=V42,mecreadus=5000");
    gui::WindowRegistry registry;
    gui::TMEC16_Form w(sim.driver, registry);
    registry.add(WindowId::Mec16, &w);
    w.show();
    const auto target = dir.path() / "dump.bin";
    // Any modal other than a file dialog is refused with 0; the file dialog is pointed at dump.bin
    // and accepted with 1.
    w.runModal = [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return 0;
        files->selectFile(QString::fromStdString(target.string()));
        return 1;
    };
    QTest::mouseClick(w.BitBtn_RD_MEC16, Qt::LeftButton);
    // Waiting for at least three gauge steps makes sure the read is under way, not finished, when
    // STOP is pressed.
    ASSERT_TRUE(test::processEventsUntil([&] { return w.CGauge_MEC16->value() >= 3; }));
    // While an operation runs, EXIT only requests a stop, so the window stays visible.
    QTest::mouseClick(w.EXIT_MEC16, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // operation() returns to NONE once the stopped read unwinds. waitForWorker is then called so
    // the final memo line can be awaited without the worker still running.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return w.logic().operation() == MecOperation::NONE; }, 10000));
    w.logic().waitForWorker();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return memoText(w).find("User break read ...") != std::string::npos; }));
    // A gauge below 192, a quarter of its 768 maximum, shows the read ended early; the data read
    // so far is left in dump.bin.partial.
    EXPECT_LT(w.CGauge_MEC16->value(), 192);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "dump.bin.partial"));
    // With nothing running, a second EXIT closes the window.
    QTest::mouseClick(w.EXIT_MEC16, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace ziv
