// The EDID and keyboard test windows offscreen: layout from the formulas, dialogs as
// described, and a scan painting through the user-interface thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "core/colour.h"
#include "gui/application.h"
#include "gui_support.h"
#include "sim/edid_eeprom.h"
#include "support/recorder.h"
#include "tasks/edid/edid_window.h"
#include "tasks/keyboard/keyboard_window.h"

namespace ziv {
namespace {

using gui::PairShape;
using gui::TEDID_form;
using gui::TKeyboard_testing;

// Navigator that ignores every show and hide request, so a window under test can call it without
// opening or closing any other window.
struct NoWindows final : WindowNavigator {
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}
};

// Answers the next file dialog from inside its own event loop.
void answerNextFileDialog(const std::function<void(QFileDialog&)>& answer) {
    // The timer has no parent and is started before the click that opens the dialog. QFileDialog
    // runs its own modal event loop, so the timeouts keep firing inside it every 20 ms until the
    // active modal widget is a file dialog.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopping before answering means the answer runs once, for the first file dialog
            // seen, even though accepting or rejecting ends the nested loop.
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start(20);
}

TEST(KeyboardWindowGui, ShapesStandWhereTheFormulaPutsThem) {
    auto s = test::simulateForGui("");
    NoWindows nav;
    TKeyboard_testing window(s.driver, nav);
    EXPECT_EQ(window.windowTitle().toStdString(), "Keyboard_testing 01_07_2017");
    EXPECT_EQ(window.size(), QSize(597, 588));
    // Shape n names the pair (row, column) with n = (row − 1) × 32 + column, e.g. (3, 7) gives 2 ×
    // 32 + 7 = 71. Only pairs with row < column get a shape, hence 32 × 31 / 2 = 496 shapes and no
    // Shape1, Shape33 or Shape993, which is (32, 1).
    EXPECT_EQ(window.findChildren<PairShape*>().size(), 496);
    struct Case {
        const char* name;
        QRect geometry;
    } cases[] = {
        {"Shape2", {20, 40, 17, 10}},      // (1, 2)
        {"Shape6", {88, 40, 17, 10}},      // (1, 6): past the first group's gap
        {"Shape71", {103, 70, 17, 10}},    // (3, 7)
        {"Shape167", {103, 120, 17, 10}},  // (6, 7)
        {"Shape992", {518, 520, 17, 10}},  // (31, 32)
        {"Shape32", {518, 40, 17, 10}},    // (1, 32)
    };
    // Every listed shape must exist, sit at the expected geometry and start aqua.
    for (const auto& c : cases) {
        auto* shape = window.findChild<PairShape*>(c.name);
        ASSERT_NE(shape, nullptr) << c.name;
        EXPECT_EQ(shape->geometry(), c.geometry) << c.name;
        EXPECT_EQ(shape->colour(), colour::kAqua) << c.name;
    }
    EXPECT_EQ(window.findChild<PairShape*>("Shape1"), nullptr);
    EXPECT_EQ(window.findChild<PairShape*>("Shape33"), nullptr);  // (2, 1)
    EXPECT_EQ(window.findChild<PairShape*>("Shape993"), nullptr);

    // The header and the seven row labels mark every fifth index, from column 2 and row 1. The
    // labels sit at x 550, 80 pixels apart and 4 pixels above their row's shapes, e.g. row 1's
    // label at y 36 against its shapes at 40.
    EXPECT_EQ(window.Label_keybord->text().toStdString(),
              " 2       6       11        16       21       26       31");
    const std::pair<const char*, QPoint> rows[] = {
        {"1", {550, 36}},   {"6", {550, 116}},  {"11", {550, 196}}, {"16", {550, 276}},
        {"21", {550, 356}}, {"26", {550, 436}}, {"31", {550, 516}}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(window.rowLabels[i]->text().toStdString(), rows[i].first);
        EXPECT_EQ(window.rowLabels[i]->pos(), rows[i].second) << rows[i].first;
    }
    EXPECT_EQ(window.START_SCAN->text().toStdString(), "START SCAN");
    EXPECT_EQ(window.EXIT_KB_TEST->text().toStdString(), "EXIT");
    EXPECT_EQ(window.Clear->text().toStdString(), "Clear");
    EXPECT_EQ(window.Buzzer_box->text().toStdString(), "Buzzer off");
    EXPECT_FALSE(window.Buzzer_box->isChecked());
    EXPECT_EQ(window.CheckBox_HIDE->text().toStdString(), "Hide current");
    EXPECT_FALSE(window.CheckBox_HIDE->isEnabled());
    EXPECT_EQ(window.Label_keyb_con->text().toStdString(), "Press start scan");
}

TEST(KeyboardWindowGui, ScanPaintsThroughTheUserInterfaceThread) {
    // The option names the pair (3, 7), so shape 71 is the one expected to change colour while
    // shape 2 stays aqua.
    auto s = test::simulateForGui("key=3-7");
    NoWindows nav;
    TKeyboard_testing window(s.driver, nav);
    window.show();
    QTest::mouseClick(window.START_SCAN, Qt::LeftButton);
    // Starting a scan flips the button to STOP, enables the hide box and disables EXIT until the
    // scan stops.
    EXPECT_EQ(window.START_SCAN->text().toStdString(), "STOP");
    EXPECT_EQ(window.Label_keyb_con->text().toStdString(), "Ready to work");
    EXPECT_FALSE(window.EXIT_KB_TEST->isEnabled());
    EXPECT_TRUE(window.CheckBox_HIDE->isEnabled());
    PairShape* key71 = window.shape(71);
    // The scan's colour change reaches the shape only through events on this thread, so the test
    // pumps the event loop until it lands rather than checking at once. Either red or yellow is
    // accepted.
    ASSERT_TRUE(test::processEventsUntil([&] { return key71->colour() != colour::kAqua; }));
    EXPECT_TRUE(key71->colour() == colour::kRed || key71->colour() == colour::kYellow);
    EXPECT_EQ(window.shape(2)->colour(), colour::kAqua);

    // Stopping is not immediate: the button reads START SCAN again only after events are
    // processed, so the wait comes before the checks on the label, EXIT and the hide box.
    QTest::mouseClick(window.START_SCAN, Qt::LeftButton);  // STOP
    ASSERT_TRUE(
        test::processEventsUntil([&] { return window.START_SCAN->text() == "START SCAN"; }));
    EXPECT_EQ(window.Label_keyb_con->text().toStdString(), "Press start scan");
    EXPECT_TRUE(window.EXIT_KB_TEST->isEnabled());
    EXPECT_FALSE(window.CheckBox_HIDE->isEnabled());
}

TEST(EdidWindowGui, ReadAsksForTheFileWithTheDescribedDialog) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("");
    NoWindows nav;
    TEDID_form window(s.driver, nav);
    EXPECT_EQ(window.windowTitle().toStdString(), "EEPROM LCD read/write 01/07/2017");
    EXPECT_EQ(window.EDID_READ->text().toStdString(), "EDID_READ");
    EXPECT_EQ(window.EXIT_EDID->text().toStdString(), "EXIT");
    EXPECT_EQ(window.EDID_WRITE->text().toStdString(), "EDID_WRITE");
    window.show();

    const auto file = dir.path() / "panel.bin";
    QString title, suffix, proposed;
    QStringList filters;
    // The answer records how the window set up the dialog, then picks a file in the temporary
    // directory and accepts.
    answerNextFileDialog([&](QFileDialog& d) {
        title = d.windowTitle();
        filters = d.nameFilters();
        suffix = d.defaultSuffix();
        // Read before selectFile replaces it, so it holds the name the window proposed.
        proposed = d.selectedFiles().value(0);
        d.selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog&>(d).accept();  // QFileDialog::accept, as the OK button does
    });
    QTest::mouseClick(window.EDID_READ, Qt::LeftButton);
    // The exchange runs on the worker; the dialog follows on this thread once it is over.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return window.logic().state() == EdidState::NONE && !title.isEmpty(); }));

    EXPECT_EQ(title.toStdString(), "Укажите имя файла для сохранения.");
    EXPECT_EQ(filters, QStringList{"BIN файлы EEPROM (*.bin)"});
    EXPECT_EQ(suffix.toStdString(), "bin");
    // The default name with the default extension.
    EXPECT_TRUE(proposed.endsWith("/Noname.bin")) << proposed.toStdString();
    // The saved file must be exactly as long as the simulated panel's EDID image. The memo must
    // show the completion line followed by the dump's first bytes and the saved path.
    const auto image = sim::simulatedPanelEdid();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), image.size());
    const std::string memo = window.EDID_Memo->toPlainText().toStdString();
    EXPECT_NE(memo.find("Reading from the EEPROM is completed successfully.\n\n: 00 FF FF FF"),
              std::string::npos)
        << memo;
    EXPECT_NE(memo.find("Save the file: \n" + file.string()), std::string::npos) << memo;
}

TEST(EdidWindowGui, WriteCancelledAtTheOpenDialog) {
    auto s = test::simulateForGui("");
    NoWindows nav;
    TEDID_form window(s.driver, nav);
    window.show();
    QString title;
    QStringList filters;
    answerNextFileDialog([&](QFileDialog& d) {
        title = d.windowTitle();
        filters = d.nameFilters();
        d.reject();
    });
    // The write path opens its dialog from the click handler, so mouseClick returns only after the
    // dialog was answered, and the checks follow without waiting.
    QTest::mouseClick(window.EDID_WRITE, Qt::LeftButton);
    EXPECT_EQ(title.toStdString(), "Укажите файл за заливки.");
    EXPECT_EQ(filters, (QStringList{"BIN файлы EEPROM (*.bin)", "Другие (*)"}));
    EXPECT_TRUE(window.EDID_Memo->toPlainText().endsWith("Write operation is interrupted."));
    // A rejected dialog must leave the simulated EEPROM with zero writes.
    EXPECT_EQ(s.ziv->withTarget<sim::EdidEeprom>([](const sim::EdidEeprom& t) { return t.writes; }),
              0u);
}

TEST(EdidWindowGui, StartWithEdidLcdOpensTheRealWindow) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("");
    // Building the application creates the registered windows; the casts check that the Edid and
    // KeyboardTest slots hold the concrete task windows.
    gui::Application app(s.driver);
    EXPECT_NE(dynamic_cast<TEDID_form*>(app.registry().window(WindowId::Edid)), nullptr);
    EXPECT_NE(dynamic_cast<TKeyboard_testing*>(app.registry().window(WindowId::KeyboardTest)),
              nullptr);
}

}  // namespace
}  // namespace ziv
