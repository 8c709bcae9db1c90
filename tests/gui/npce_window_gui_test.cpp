/*
 * Checks the NPCE flash window in four cases: reading the chip into a file, writing a changed
 * image back, the wiring prompt when the ZENTAB board is absent, and opening the window from the
 * main window's Start. NpceWindow bundles a temporary directory, a simulation with the NPCE
 * identity, a registry, and the form registered under WindowId::Npce. Tests answer dialogs by
 * replacing runModal: the hook checks each dialog's title, filters and mode, then picks a file
 * under the temporary directory. Work that finishes in the background is awaited by pumping events
 * until the disabled buttons come back.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <fstream>

#include "app/main_window.h"
#include "core/colour.h"
#include "gui/application.h"
#include "gui/window_registry.h"
#include "gui_support.h"
#include "sim/npce_flash.h"
#include "support/recorder.h"
#include "tasks/npce/npce_window.h"

namespace ziv {
namespace {

// Options are appended to the base identity after a comma. NpceWindow("npcereadus=1000") gives
// "identity=NPCE,npcereadus=1000"; an empty string gives just "identity=NPCE".
struct NpceWindow {
    explicit NpceWindow(const std::string& options) {
        // The form is constructed from sim.driver, so sim is assigned before the form is made; the
        // registry member is already built when the body runs.
        sim = test::simulateForGui("identity=NPCE" + (options.empty() ? "" : "," + options));
        window = std::make_unique<gui::TNPCE_FORM>(sim.driver, registry);
        registry.add(WindowId::Npce, window.get());
        window->show();
    }
    test::ScopedTempDir dir;
    sim::SimSetup sim;
    gui::WindowRegistry registry;
    // Declared last, so it is destroyed first, before the registry it was added to and the
    // simulation whose driver it was given.
    std::unique_ptr<gui::TNPCE_FORM> window;
};

TEST(NpceWindowGui, ReadThenWriteThroughTheDialogs) {
    NpceWindow n("npcereadus=1000");
    auto& w = *n.window;
    EXPECT_EQ(w.windowTitle().toStdString(), "NPCE288N/388N external board ZENTAB 01_07_2017");
    EXPECT_EQ(w.objectName().toStdString(), "TNPCE_FORM");
    EXPECT_EQ(w.size(), QSize(931, 282));
    EXPECT_EQ(w.NPCE_READ->text().toStdString(), "Nuvoton_READ");
    EXPECT_EQ(w.NPCE_WRITE->text().toStdString(), "Nuvoton_WRITE");
    EXPECT_EQ(w.CheckBox_EXTBOARD->text().toStdString(), "Set if use ZENTAB");
    EXPECT_FALSE(w.CheckBox_EXTBOARD->isChecked());
    EXPECT_EQ(w.CGauge_NPCE->maximum(), 512);
    EXPECT_TRUE(w.NPCE_Memo->isReadOnly());

    const auto file = n.dir.path() / "NPCE_dump.bin";
    w.runModal = [&](QDialog& dialog) {
        auto& d = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(d.windowTitle().toStdString(), "Save file");
        EXPECT_EQ(d.nameFilters(), QStringList{"BIN file NPCE (*.bin)"});
        EXPECT_EQ(d.defaultSuffix().toStdString(), "bin");
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        d.selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    // While the read runs, WRITE and EXIT are disabled and READ stays enabled.
    QTest::mouseClick(w.NPCE_READ, Qt::LeftButton);
    EXPECT_FALSE(w.NPCE_WRITE->isEnabled());
    EXPECT_FALSE(w.EXIT_NPCE->isEnabled());
    EXPECT_TRUE(w.NPCE_READ->isEnabled());
    // EXIT and WRITE both coming back enabled marks the end of the read; 15000 ms bounds the wait.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return w.EXIT_NPCE->isEnabled() && w.NPCE_WRITE->isEnabled(); }, 15000));
    EXPECT_EQ(w.CGauge_NPCE->value(), 512);
    EXPECT_EQ(w.CGauge_NPCE->colour(), colour::kGreen);
    // The file holds the full image: 131072 bytes over 512 gauge steps is 256 bytes per step.
    EXPECT_EQ(std::filesystem::file_size(file), 131072u);

    // Write back a changed image: the erase runs off the user-interface thread.
    {
        // Opening with in as well as out keeps the existing bytes instead of truncating the file,
        // so only byte 100 changes, to 0x5A.
        std::ofstream out(file, std::ios::binary | std::ios::in);
        out.seekp(100);
        out.put('\x5A');
    }
    w.runModal = [&](QDialog& dialog) {
        auto& d = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(d.windowTitle().toStdString(), "Read file");
        EXPECT_EQ(d.nameFilters(), (QStringList{"BIN file NPCE (*.bin)", "other (*)"}));
        d.selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    // The write dialog is titled "Read file" and adds an "other (*)" filter, unlike the read's
    // save dialog.
    QTest::mouseClick(w.NPCE_WRITE, Qt::LeftButton);
    EXPECT_FALSE(w.NPCE_READ->isEnabled());
    EXPECT_FALSE(w.EXIT_NPCE->isEnabled());
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return w.EXIT_NPCE->isEnabled() && w.NPCE_READ->isEnabled(); }, 20000));
    const std::string memo = w.NPCE_Memo->toPlainText().toStdString();
    EXPECT_NE(memo.find("Nuvoton chip is programmed succesfully!"), std::string::npos) << memo;
    // A finished write leaves the gauge yellow, whereas a finished read leaves it green.
    EXPECT_EQ(w.CGauge_NPCE->colour(), colour::kYellow);
    EXPECT_EQ(w.CGauge_NPCE->value(), 512);
    // withTarget reaches into the simulated chip, so this checks that its flash now holds the
    // changed byte at offset 100.
    EXPECT_EQ(n.sim.ziv->withTarget<sim::NpceChip>(
                  [](const sim::NpceChip& t) { return t.flash.bytes; })[100],
              0x5A);

    // EXIT keeps the memo.
    const int lines = w.NPCE_Memo->lineCount();
    QTest::mouseClick(w.EXIT_NPCE, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // The line count is unchanged after EXIT, so closing the window keeps the memo.
    EXPECT_EQ(w.NPCE_Memo->lineCount(), lines);
}

TEST(NpceWindowGui, WiringPromptIsAnInformationBoxForReadAndAnErrorBoxForWrite) {
    // With "zentab=none" the board check fails, so once CheckBox_EXTBOARD is ticked both READ and
    // WRITE stop at the wiring prompt.
    NpceWindow n("zentab=none");
    auto& w = *n.window;
    std::vector<std::pair<QMessageBox::Icon, std::string>> boxes;
    // Every modal here must be a message box; dynamic_cast to a reference throws std::bad_cast
    // otherwise, which fails the test.
    w.runModal = [&](QDialog& dialog) {
        auto& b = dynamic_cast<QMessageBox&>(dialog);
        boxes.emplace_back(b.icon(), b.text().toStdString());
        return int(QMessageBox::Ok);
    };
    QTest::mouseClick(w.CheckBox_EXTBOARD, Qt::LeftButton);
    ASSERT_TRUE(w.CheckBox_EXTBOARD->isChecked());
    QTest::mouseClick(w.NPCE_READ, Qt::LeftButton);
    QTest::mouseClick(w.NPCE_WRITE, Qt::LeftButton);
    const std::string prompt = " Please connect\n B26 C15 D23 E25 \n and try again!";
    // Each button yields exactly one box with the same text: information for READ, critical for
    // WRITE.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(QMessageBox::Information, prompt));
    EXPECT_EQ(boxes[1], std::make_pair(QMessageBox::Critical, prompt));
    EXPECT_NE(w.NPCE_Memo->toPlainText().toStdString().find("ZENTAB not found! Connected?"),
              std::string::npos);
    // The device is left closed after the failed board check.
    EXPECT_FALSE(n.sim.ziv->isOpen());
}

// From the main window: Start with "NUVOTON spi" shows this window, which reads the flash.
TEST(NpceWindowGui, StartOpensTheWindowThatReadsTheFlash) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=NPCE");
    gui::Application app(s.driver);
    auto& main = app.mainWindow();
    main.show();
    // Index 2 is "NUVOTON spi" in the selector order checked in the main window tests.
    main.MAIN_SELECTOR->setCurrentIndex(2);  // "NUVOTON spi"
    QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
    auto* w = dynamic_cast<gui::TNPCE_FORM*>(app.registry().window(WindowId::Npce));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return w->isVisible(); }));
    EXPECT_FALSE(main.isVisible());
    const auto file = dir.path() / "NPCE_.bin";
    w->runModal = [&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(w->NPCE_READ, Qt::LeftButton);
    // Only EXIT is awaited because no write follows this read.
    ASSERT_TRUE(test::processEventsUntil([&] { return w->EXIT_NPCE->isEnabled(); }, 15000));
    EXPECT_NE(w->NPCE_Memo->toPlainText().toStdString().find("Reading complete ..."),
              std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(file), 131072u);
    QTest::mouseClick(w->EXIT_NPCE, Qt::LeftButton);
    // EXIT returns control to the main window.
    EXPECT_TRUE(main.isVisible());
}

}  // namespace
}  // namespace ziv
