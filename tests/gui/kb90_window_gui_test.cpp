/*
 * Offscreen tests of the KB90XX window: its controls after loading the connection list, the
 * selectors when the list is missing, a read saved through the save dialog, and the message boxes
 * for a ZENTAB choice and an unreadable file. Each test builds a Kb90Window that writes the list,
 * builds the simulation from the given options, then registers and shows the window. No modal
 * dialog really runs: runModal is replaced by a lambda that inspects the dialog, fills it in and
 * returns the button code.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <fstream>

#include "core/colour.h"
#include "gui/window_registry.h"
#include "gui_support.h"
#include "sim/ene_kb90.h"
#include "support/recorder.h"
#include "tasks/kb901x_form/kb90_window.h"

namespace ziv {
namespace {

// The single list line gives board EXAMPLE-01 five pins; the help label repeats them in the order
// written, as A to E.
struct Kb90Window {
    explicit Kb90Window(const std::string& options, bool withDatabase = true) {
        if (withDatabase) {
            std::ofstream(dir.path() / kEneDatabaseName, std::ios::binary)
                << "EXAMPLE-01 KSO3=12 KSI4=20 KSI7=23 KSI6=22 KSI5=21\n";
        }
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

TEST(Kb90WindowGui, ControlsAfterLoadingTheDatabase) {
    Kb90Window k("");
    auto& w = *k.window;
    EXPECT_EQ(w.windowTitle().toStdString(), "KB9010/9012/9016/9022  and ZENTAB 01/07/2017");
    EXPECT_EQ(w.objectName().toStdString(), "TKB901X_forms");
    EXPECT_EQ(w.GroupBox1->title().toStdString(), " Help for FFC cable connection  ");
    EXPECT_EQ(w.KB901X_READ->text().toStdString(), "KB90XX_READ");
    EXPECT_EQ(w.KB901X_WRITE->text().toStdString(), "KB90XX_WRITE");
    EXPECT_EQ(w.EXIT_KB901X->text().toStdString(), "EXIT");
    EXPECT_TRUE(w.CheckBox_KB901X->isChecked());
    EXPECT_TRUE(w.CheckBox_KB901X->isEnabled());
    EXPECT_EQ(w.ComboBox_KB901X->count(), 2);
    EXPECT_EQ(w.ComboBox_KB901X->itemText(0).toStdString(), "External board - ZENTAB");
    // Nothing is selected at first, so the list shows its placeholder; item 0 is the ZENTAB entry
    // and item 1 the board from the list.
    EXPECT_EQ(w.ComboBox_KB901X->currentIndex(), -1);
    EXPECT_EQ(w.ComboBox_KB901X->placeholderText().toStdString(), "Select MB or ZENTAB here");
    EXPECT_EQ(w.ComboBox_KB901X_FFC->placeholderText().toStdString(), "Select FFC cable you used");
    EXPECT_EQ(w.ComboBox_KB901X_FFC->count(), 8);
    EXPECT_EQ(w.CGauge_KB901X->maximum(), 32768);
    EXPECT_TRUE(w.KB901X_Memo->isReadOnly());

    emit w.ComboBox_KB901X->activated(1);
    emit w.ComboBox_KB901X_FFC->activated(6);
    // Item 1 is EXAMPLE-01 and cable index 6; with the box checked the pins read as written, 12 20
    // 23 22 21.
    EXPECT_EQ(w.Label_result->text().toStdString(), "Please connect GND and:  A12 B20 C23 D22 E21");
    // Unchecking the box turns each pin p into 31 − p for this cable, e.g. 12 gives 19 and 20
    // gives 11.
    QTest::mouseClick(w.CheckBox_KB901X, Qt::LeftButton);
    EXPECT_EQ(w.Label_result->text().toStdString(), "Please connect GND and:  A19 B11 C8 D9 E10");
}

TEST(Kb90WindowGui, MissingDatabaseLeavesTheSelectorsDisabled) {
    Kb90Window k("", false);
    auto& w = *k.window;
    // With no list the label asks for one, the board list stays empty and every selector stays
    // disabled.
    EXPECT_EQ(w.Label_result->text().toStdString(), "Create base of connections KB90XX !");
    EXPECT_FALSE(w.ComboBox_KB901X->isEnabled());
    EXPECT_FALSE(w.ComboBox_KB901X_FFC->isEnabled());
    EXPECT_FALSE(w.CheckBox_KB901X->isEnabled());
    EXPECT_EQ(w.ComboBox_KB901X->count(), 0);

    // A pass and EXIT leave them as they were: there is still nothing to choose.
    const auto dump = k.dir.path() / "dump.bin";
    w.runModal = [&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(dump.string()));
        return int(QDialog::Accepted);
    };
    // The read still runs to its end without a board, saving to dump.bin; EXIT enabled again marks
    // the end.
    QTest::mouseClick(w.KB901X_READ, Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return w.EXIT_KB901X->isEnabled(); }, 15000));
    QTest::mouseClick(w.EXIT_KB901X, Qt::LeftButton);
    EXPECT_FALSE(w.ComboBox_KB901X->isEnabled());
    EXPECT_FALSE(w.ComboBox_KB901X_FFC->isEnabled());
    EXPECT_FALSE(w.CheckBox_KB901X->isEnabled());
}

TEST(Kb90WindowGui, ReadThroughTheSaveDialog) {
    Kb90Window k("kb90readus=500");
    auto& w = *k.window;
    const auto file = k.dir.path() / "flash";
    w.runModal = [&](QDialog& dialog) {
        auto& d = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(d.windowTitle().toStdString(), "Save file");
        EXPECT_EQ(d.nameFilters(), QStringList{"BIN file KB90XX (*.bin)"});
        EXPECT_EQ(d.defaultSuffix().toStdString(), "bin");
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
        // The name carries .bin itself, and the size check below uses the same path.
        d.selectFile(QString::fromStdString((file.string() + ".bin")));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(w.KB901X_READ, Qt::LeftButton);
    // During the pass WRITE and EXIT are disabled, READ is not.
    EXPECT_FALSE(w.KB901X_WRITE->isEnabled());
    EXPECT_FALSE(w.EXIT_KB901X->isEnabled());
    EXPECT_TRUE(w.KB901X_READ->isEnabled());
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return w.EXIT_KB901X->isEnabled() && w.KB901X_WRITE->isEnabled(); }, 15000));
    // On success the gauge is at its maximum and green, the file holds 131072 bytes and the logic
    // is back to NONE.
    EXPECT_EQ(w.CGauge_KB901X->value(), 32768);
    EXPECT_EQ(w.CGauge_KB901X->colour(), colour::kGreen);
    EXPECT_NE(w.KB901X_Memo->toPlainText().toStdString().find("Reading completed successfully."),
              std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(file.string() + ".bin"), 131072u);
    EXPECT_EQ(w.logic().state(), Kb90State::NONE);

    // EXIT hides the window and empties the memo.
    QTest::mouseClick(w.EXIT_KB901X, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.KB901X_Memo->lineCount(), 0);
}

TEST(Kb90WindowGui, ZentabShowsAnInformationBoxAndFileErrorsAnErrorBox) {
    Kb90Window k("zentab=3132");
    auto& w = *k.window;
    std::vector<std::pair<QMessageBox::Icon, std::string>> boxes;
    // Records each box's icon and text and answers Ok; every message box in this test ends up
    // here.
    const auto answerBoxes = [&](QDialog& dialog) {
        auto& b = dynamic_cast<QMessageBox&>(dialog);
        boxes.emplace_back(b.icon(), b.text().toStdString());
        return int(QMessageBox::Ok);
    };
    w.runModal = answerBoxes;
    // Choosing ZENTAB raises one information box with the pins to connect and disables the cable
    // selector.
    emit w.ComboBox_KB901X->activated(0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QMessageBox::Information);
    EXPECT_EQ(boxes[0].second, " Please connect\n B20 C19 D16 E21 \n then  READ or WRITE!");
    EXPECT_EQ(w.Label_result->text().toStdString(), " Selected ZENTAB board ");
    EXPECT_FALSE(w.ComboBox_KB901X_FFC->isEnabled());

    const auto absent = k.dir.path() / "absent.bin";
    // qobject_cast tells the file dialog from message boxes, so the box raised after the dialog
    // still reaches answerBoxes.
    w.runModal = [&](QDialog& dialog) {
        auto* d = qobject_cast<QFileDialog*>(&dialog);
        if (!d)
            return answerBoxes(dialog);
        EXPECT_EQ(d->windowTitle().toStdString(), "Read file");
        // The other files include those without an extension.
        EXPECT_EQ(d->nameFilters(), (QStringList{"BIN file KB90XX (*.bin)", "other (*)"}));
        d->selectFile(QString::fromStdString(absent.string()));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(w.KB901X_WRITE, Qt::LeftButton);
    // The missing file yields one critical box carrying the path and the system's error text, and
    // the link to the ZIV is never opened.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].first, QMessageBox::Critical);
    EXPECT_EQ(boxes[1].second,
              "Error open file!\n" + absent.string() + ": No such file or directory");
    EXPECT_FALSE(k.sim.ziv->isOpen());
}

}  // namespace
}  // namespace ziv
