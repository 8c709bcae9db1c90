// The ITE window offscreen: its controls as it opens, the two logs and the language switch,
// and the operator's whole sequence up to a read through the save dialog.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFileDialog>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <fstream>
#include <iterator>

#include "core/colour.h"
#include "gui/window_registry.h"
#include "gui_support.h"
#include "sim/ite_controller.h"
#include "support/recorder.h"
#include "tasks/ite/ite_window.h"

namespace ziv {
namespace {

// Board A gives every pin key the window checks, Board B only PD0 and PD2, so choosing B is
// refused with "PD1=" in the logs. In the list they follow a prompt and the external-board item,
// at indices 2 and 3.
const char kDatabase[] =
    "Board A PD0=30 PD1=29 PD2=28 PD3=27 PD4=26 PD5=25 PD6=24 PD7=23 BUSY=12 STB=5 AFD=4 "
    "INIT=3 SLIN=6 KSI4=20 KSI5=21 KB_pins=30\n"
    "Board B PD0=1 PD2=3\n";

// Joins with '\n' so a vector of instruction lines compares equal to a memo's plain text.
QString joined(const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& line : lines) l << QString::fromStdString(line);
    return l.join('\n');
}

std::string plain(const gui::Memo* memo) {
    return memo->toPlainText().toStdString();
}

// Matches a whole line exactly, not a substring, so a fragment such as "PD1=" must be logged as a
// line of its own.
bool has(const gui::Memo* memo, const std::string& line) {
    const QStringList lines = memo->toPlainText().split('\n');
    return lines.contains(QString::fromStdString(line));
}

// The list file is written into the temporary directory before the simulation and window are
// built, because the window loads its board list when constructed. Members are destroyed in
// reverse order, so the window goes before the registry and simulation it was given, and the
// directory last.
struct IteWindow {
    explicit IteWindow(const std::string& options, bool withDatabase = true) {
        if (withDatabase)
            std::ofstream(dir.path() / ite::kIteDatabaseName, std::ios::binary) << kDatabase;
        // Every simulation here starts with identity=ITE2; extra options are appended after a
        // comma.
        sim = test::simulateForGui("identity=ITE2" + (options.empty() ? "" : "," + options));
        window = std::make_unique<gui::TITE_FORM>(sim.driver, registry);
        // Registered under WindowId::Ite, then shown so the visibility checks that follow are
        // meaningful.
        registry.add(WindowId::Ite, window.get());
        window->show();
    }
    test::ScopedTempDir dir;
    sim::SimSetup sim;
    gui::WindowRegistry registry;
    std::unique_ptr<gui::TITE_FORM> window;
};

TEST(IteWindowGui, OpensWithItsCaptionInstructionsAndList) {
    IteWindow k("");
    auto& w = *k.window;
    EXPECT_EQ(w.windowTitle().toStdString(), "ITE 15_06_2019");
    EXPECT_EQ(w.objectName().toStdString(), "TITE_FORM");
    EXPECT_EQ(w.size(), QSize(969, 545));
    // Both instruction texts are loaded from the start, 17 Russian and 13 English lines, in memos
    // of equal geometry; only the Russian one is visible while the switch is checked.
    EXPECT_EQ(w.ITE_Memo1->toPlainText(), joined(ite::russianInstructions()));
    EXPECT_EQ(w.ITE_Memo_ENG->toPlainText(), joined(ite::englishInstructions()));
    EXPECT_EQ(w.ITE_Memo1->lineCount(), 17);
    EXPECT_EQ(w.ITE_Memo_ENG->lineCount(), 13);
    EXPECT_EQ(w.ITE_Memo1->toPlainText().split('\n').front().toStdString(),
              "                                   Порядок подключения:");
    EXPECT_TRUE(w.ITE_Memo1->isVisible());
    EXPECT_FALSE(w.ITE_Memo_ENG->isVisible());
    EXPECT_TRUE(w.ITE_Memo1->isReadOnly());
    EXPECT_TRUE(w.ITE_Memo_ENG->isReadOnly());
    EXPECT_EQ(w.ITE_Memo1->geometry(), w.ITE_Memo_ENG->geometry());
    for (const gui::Memo* memo : {w.ITE_Memo1, w.ITE_Memo_ENG}) {
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    EXPECT_EQ(w.ITE_CheckBox->text().toStdString(),
              "First contact the programmer is connected to the first contact MB (forward or "
              "reverse cable, etc.)");
    EXPECT_TRUE(w.ITE_CheckBox->isChecked());
    EXPECT_EQ(w.CheckBox_BL_SEC->text().toStdString(), "if set->block_erase  else->chip_erase ");
    EXPECT_TRUE(w.CheckBox_BL_SEC->isChecked());
    EXPECT_EQ(w.CheckBox_RUS_ENG->text().toStdString(), "RUS/ENG text");
    EXPECT_TRUE(w.CheckBox_RUS_ENG->isChecked());
    EXPECT_EQ(w.ITE_SETUP_BitBtn->text().toStdString(), "Apply settings");
    EXPECT_EQ(w.ITE_CHECK_CON_BitBtn->text().toStdString(), "Check connection");
    EXPECT_EQ(w.ITE_READ_BitBtn->text().toStdString(), "READ");
    EXPECT_EQ(w.ITE_WRITE_BitBtn->text().toStdString(), "WRITE");
    EXPECT_EQ(w.ITE_EXIT_BitBtn->text().toStdString(), "EXIT");
    // Until a board is chosen and its settings applied, only EXIT works.
    for (QWidget* off :
         std::initializer_list<QWidget*>{w.ITE_SETUP_BitBtn, w.ITE_CHECK_CON_BitBtn,
                                         w.ITE_READ_BitBtn, w.ITE_WRITE_BitBtn, w.ITE_CheckBox})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(w.ITE_EXIT_BitBtn->isEnabled());
    EXPECT_EQ(w.SPEED_ITE_CGauge->maximum(), 256);
    EXPECT_EQ(w.SPEED_ITE_CGauge->colour(), colour::kRed);

    ASSERT_EQ(w.ITE_ComboBox_MB_SWITCH->count(), 4);
    EXPECT_EQ(w.ITE_ComboBox_MB_SWITCH->maxVisibleItems(), 30);
    EXPECT_EQ(w.ITE_ComboBox_MB_SWITCH->currentText().toStdString(),
              "Please select MOTHERBOARD first!");
    EXPECT_EQ(w.ITE_ComboBox_MB_SWITCH->itemText(1).toStdString(), "*** EXTERNAL BOARD ***");
    EXPECT_TRUE(w.ITE_ComboBox_MB_SWITCH->styleSheet().contains("rgb(255, 255, 0)"));

    // An entry that misses a key is refused in both logs and the list returns to item 0.
    emit w.ITE_ComboBox_MB_SWITCH->activated(3);
    EXPECT_TRUE(has(w.ITE_Memo_ENG, "PD1="));
    EXPECT_TRUE(has(w.ITE_Memo1, "PD1="));
    EXPECT_EQ(w.ITE_ComboBox_MB_SWITCH->currentIndex(), 0);
    EXPECT_FALSE(w.ITE_SETUP_BitBtn->isEnabled());

    // A good entry enables Apply settings and the pin box and turns the list sky blue.
    emit w.ITE_ComboBox_MB_SWITCH->activated(2);
    EXPECT_TRUE(w.ITE_SETUP_BitBtn->isEnabled());
    EXPECT_TRUE(w.ITE_CheckBox->isEnabled());
    EXPECT_FALSE(w.ITE_CHECK_CON_BitBtn->isEnabled());
    EXPECT_TRUE(w.ITE_ComboBox_MB_SWITCH->styleSheet().contains("rgb(166, 202, 240)"));
    // Board A reports 128KB in both languages; the read test later relies on this size, 128 × 1024
    // = 131072 bytes.
    EXPECT_TRUE(has(w.ITE_Memo1, "Выбран размер FLASH ITE 128KB"));
    EXPECT_TRUE(has(w.ITE_Memo_ENG, "Selected FLASH ITE size 128KB"));

    // The language switch shows the other log; both keep every line.
    QTest::mouseClick(w.CheckBox_RUS_ENG, Qt::LeftButton);
    EXPECT_FALSE(w.CheckBox_RUS_ENG->isChecked());
    EXPECT_FALSE(w.ITE_Memo1->isVisible());
    EXPECT_TRUE(w.ITE_Memo_ENG->isVisible());
    QTest::mouseClick(w.CheckBox_RUS_ENG, Qt::LeftButton);
    EXPECT_TRUE(w.ITE_Memo1->isVisible());
    EXPECT_FALSE(w.ITE_Memo_ENG->isVisible());
}

// Each fixed line of the logs stays whole: the instructions, and the longest report (the
// ZIV's silence, as a check gets it).
TEST(IteWindowGui, LogLinesDoNotWrap) {
    IteWindow k("");
    auto& w = *k.window;
    // Both reports are added before the loop, so each language pass checks them along with the
    // instructions.
    w.addRussianLine(
        "ITE мульт нам не отвечает, проверяйте соединение и настройки выводов. MB запитана? (00)");
    w.addEnglishLine("ITE we do not respond, check the connection and settings. MB powered? (00)");
    for (bool russian : {true, false}) {
        // Checked shows the Russian memo and unchecked the English one.
        w.CheckBox_RUS_ENG->setChecked(russian);
        gui::Memo* memo = russian ? w.ITE_Memo1 : w.ITE_Memo_ENG;
        ASSERT_TRUE(memo->isVisible());
        QTextDocument* doc = memo->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            doc->documentLayout()->blockBoundingRect(b);  // lays the block out
            // One layout line per block means that line is shown whole, without wrapping.
            EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString();
        }
    }
}

TEST(IteWindowGui, MissingListFileShowsItsOneRedItem) {
    IteWindow k("", false);
    auto& w = *k.window;
    // Without the list file the list holds a single red item, and activating it enables nothing.
    ASSERT_EQ(w.ITE_ComboBox_MB_SWITCH->count(), 1);
    EXPECT_EQ(w.ITE_ComboBox_MB_SWITCH->currentText().toStdString(),
              "File [MB connection ITE.txt] not found. Please read manual!");
    EXPECT_TRUE(w.ITE_ComboBox_MB_SWITCH->styleSheet().contains("color: rgb(255, 0, 0)"));
    emit w.ITE_ComboBox_MB_SWITCH->activated(0);
    EXPECT_FALSE(w.ITE_SETUP_BitBtn->isEnabled());
}

TEST(IteWindowGui, ReadThroughTheSaveDialogAfterApplyAndCheck) {
    IteWindow k("");
    auto& w = *k.window;
    // Order matters: Check connection enables only after Apply settings has sent the settings of a
    // chosen board, and READ only after a finished check.
    emit w.ITE_ComboBox_MB_SWITCH->activated(2);
    QTest::mouseClick(w.ITE_SETUP_BitBtn, Qt::LeftButton);
    EXPECT_TRUE(has(w.ITE_Memo_ENG, "All settings sent."));
    EXPECT_TRUE(has(w.ITE_Memo1, "Настройки все отправлены."));
    ASSERT_TRUE(w.ITE_CHECK_CON_BitBtn->isEnabled());
    QTest::mouseClick(w.ITE_CHECK_CON_BitBtn, Qt::LeftButton);
    // The check talks to the simulated chip on the worker; the wait allows up to 15 s and prints
    // the English log if it runs out.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return w.ITE_READ_BitBtn->isEnabled() && w.logic().mode() == ite::IteMode::NONE; },
        15000))
        << plain(w.ITE_Memo_ENG);
    // The link's own lines reach both logs.
    EXPECT_NE(plain(w.ITE_Memo1).find("Версия FW программатора -> "), std::string::npos);
    EXPECT_NE(plain(w.ITE_Memo_ENG).find("Programmer FW version -> "), std::string::npos);

    const auto file = k.dir.path() / "flash.bin";
    bool asked = false;
    // runModal replaces the dialog's modal run: the hook checks how the save dialog was set up,
    // picks the target file and returns Accepted without an event loop. Overwrite confirmation
    // must stay on.
    w.runModal = [&](QDialog& dialog) {
        auto& d = dynamic_cast<QFileDialog&>(dialog);
        asked = true;
        EXPECT_EQ(d.objectName().toStdString(), "ITE_SaveDialog");
        EXPECT_EQ(d.windowTitle().toStdString(), "Save data to a file");
        EXPECT_EQ(d.nameFilters(), QStringList{"BIN file (*.bin)"});
        EXPECT_EQ(d.defaultSuffix().toStdString(), "bin");
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
        d.selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(w.ITE_READ_BitBtn, Qt::LeftButton);
    // The dialog is answered inside the click handler, so asked is already true when mouseClick
    // returns.
    EXPECT_TRUE(asked);
    // While the worker reads, EXIT and the other three are off and EXIT does nothing.
    EXPECT_FALSE(w.ITE_EXIT_BitBtn->isEnabled());
    EXPECT_FALSE(w.ITE_WRITE_BitBtn->isEnabled());
    EXPECT_FALSE(w.ITE_SETUP_BitBtn->isEnabled());
    EXPECT_FALSE(w.ITE_CHECK_CON_BitBtn->isEnabled());
    // Calling the exit handler directly gets past the disabled button; during a read it must leave
    // the window shown.
    w.logic().ITE_EXIT_BitBtnClick();
    EXPECT_TRUE(w.isVisible());
    // The board in use stays the one shown: the list and the cable box are off, and a board
    // chosen anyway gives way to the one whose settings were sent.
    EXPECT_FALSE(w.ITE_ComboBox_MB_SWITCH->isEnabled());
    EXPECT_FALSE(w.ITE_CheckBox->isEnabled());
    // Chosen mid-read on purpose: after the read the list must be back on index 2, the board whose
    // settings were sent.
    w.ITE_ComboBox_MB_SWITCH->setCurrentIndex(3);
    // Switching language mid-read shows the English log with every line so far.
    QTest::mouseClick(w.CheckBox_RUS_ENG, Qt::LeftButton);
    EXPECT_TRUE(w.ITE_Memo_ENG->isVisible());
    // Up to 30 s for the whole read, which is over once EXIT is enabled again and the logic mode
    // is back to NONE.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return w.ITE_EXIT_BitBtn->isEnabled() && w.logic().mode() == ite::IteMode::NONE; },
        30000))
        << plain(w.ITE_Memo_ENG);

    EXPECT_TRUE(has(w.ITE_Memo_ENG, "Reading complete. ")) << plain(w.ITE_Memo_ENG);
    EXPECT_TRUE(has(w.ITE_Memo1, "Мы все прочитали ")) << plain(w.ITE_Memo1);
    EXPECT_TRUE(has(w.ITE_Memo_ENG, "Write to file: " + file.string()));
    // 128KB gives 131072 bytes; the file must equal that many leading bytes of the simulated
    // flash, which may be longer.
    const std::size_t size = w.logic().settings().ITE_FlashKB * 1024u;
    std::ifstream in(file.string(), std::ios::binary);
    const std::vector<std::uint8_t> dumped(std::istreambuf_iterator<char>(in), {});
    const auto flash =
        k.sim.ziv->withTarget<sim::IteChip>([](const sim::IteChip& t) { return t.flash.bytes; });
    ASSERT_GE(flash.size(), size);
    EXPECT_EQ(dumped, std::vector<std::uint8_t>(flash.begin(), flash.begin() + size));
    // The gauge ends full.
    EXPECT_EQ(w.SPEED_ITE_CGauge->value(), w.SPEED_ITE_CGauge->maximum());
    for (QWidget* on : std::initializer_list<QWidget*>{w.ITE_SETUP_BitBtn, w.ITE_CHECK_CON_BitBtn,
                                                       w.ITE_READ_BitBtn, w.ITE_WRITE_BitBtn})
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    // The list comes back through the event loop, so it gets its own wait before its index and the
    // pin box are checked.
    ASSERT_TRUE(test::processEventsUntil([&] { return w.ITE_ComboBox_MB_SWITCH->isEnabled(); }));
    EXPECT_EQ(w.ITE_ComboBox_MB_SWITCH->currentIndex(), 2);
    EXPECT_TRUE(w.ITE_CheckBox->isEnabled());

    // EXIT clears both logs, hides the window and empties the gauge.
    QTest::mouseClick(w.ITE_EXIT_BitBtn, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ITE_Memo1->lineCount(), 0);
    EXPECT_EQ(w.ITE_Memo_ENG->lineCount(), 0);
    EXPECT_EQ(w.SPEED_ITE_CGauge->value(), 0);
}

}  // namespace
}  // namespace ziv
