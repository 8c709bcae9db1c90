/*
 * Checks the Nuvoton JTAG window's step sequence: sending settings, connecting, reading the flash
 * and exiting. It also checks the lead names shown when CheckBox1 is cleared, and the route from
 * the main window's Start. Answers is the modal hook for every test here: it records each message
 * box and feeds a set file path to each file dialog. NuvWindow owns the simulation, registry, form
 * and answers, and installs the hook right after showing the form. steps() captures which of the
 * four step buttons are enabled, so a test can assert the window's stage as one array, and a read
 * is compared byte for byte with the simulated chip's flash.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <fstream>
#include <iterator>

#include "app/main_window.h"
#include "core/colour.h"
#include "gui/application.h"
#include "gui/window_registry.h"
#include "gui_support.h"
#include "sim/nuv_jtag.h"
#include "support/recorder.h"
#include "tasks/nuvoton_jtag_form/nuv_window.h"

namespace ziv {
namespace {

using Boxes = std::vector<std::pair<QMessageBox::Icon, std::string>>;

// Every box is answered OK and kept; a file dialog is answered with `file`.
struct Answers {
    Boxes boxes;
    std::filesystem::path file;
    std::vector<std::string> dialogTitles;

    // The lambda captures this, so boxes, titles and the file path are read from and written to
    // this Answers object.
    std::function<int(QDialog&)> hook() {
        return [this](QDialog& dialog) {
            // Message boxes are told apart from file dialogs by pointer dynamic_cast; any other
            // dialog makes the reference cast below throw std::bad_cast.
            if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) {
                boxes.emplace_back(box->icon(), box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            auto& d = dynamic_cast<QFileDialog&>(dialog);
            dialogTitles.push_back(d.windowTitle().toStdString());
            d.selectFile(QString::fromStdString(file.string()));
            return int(QDialog::Accepted);
        };
    }
};

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; if the file cannot be opened the iterator starts at end and
    // the vector is empty.
    return {std::istreambuf_iterator<char>(in), {}};
}

struct NuvWindow {
    explicit NuvWindow(const std::string& identity) {
        sim = test::simulateForGui("identity=" + identity);
        window = std::make_unique<gui::TForm_NUVOTON_JTAG>(sim.driver, registry);
        registry.add(WindowId::NuvotonJtag, window.get());
        window->show();
        window->runModal = answers.hook();
    }
    // Wrapping the memo in newlines and searching for "\n" + line matches only text that starts a
    // memo line. For example, has(" Your steps:") still matches when it is the memo's first line.
    bool has(const std::string& line) const {
        return ("\n" + window->Memo_NUV_JTAG->toPlainText().toStdString() + "\n")
                   .find("\n" + line) != std::string::npos;
    }
    // The step buttons SETTINGS, CONNECT, READ, WRITE.
    std::array<bool, 4> steps() const {
        const auto& w = *window;
        return {w.BitBtn_SETTINGS->isEnabled(), w.BitBtn_CONNECT->isEnabled(),
                w.BitBtn_NUV_JTAG_RD->isEnabled(), w.BitBtn_NUV_JTAG_WR->isEnabled()};
    }
    test::ScopedTempDir dir;
    sim::SimSetup sim;
    gui::WindowRegistry registry;
    std::unique_ptr<gui::TForm_NUVOTON_JTAG> window;
    Answers answers;
};

// Only SETTINGS enabled: the state at start and again after a finished read.
constexpr std::array<bool, 4> kFirstStep{true, false, false, false};

TEST(NuvJtagWindowGui, StepsLeadFromSettingsToARead) {
    NuvWindow n("NUV_EPM240");
    auto& w = *n.window;
    EXPECT_EQ(w.windowTitle().toStdString(), "NUVOTON JTAG 1_07_2017");
    EXPECT_EQ(w.objectName().toStdString(), "TForm_NUVOTON_JTAG");
    EXPECT_EQ(w.BitBtn_SETTINGS->text().toStdString(), "Send settings");
    EXPECT_EQ(w.BitBtn_CONNECT->text().toStdString(), "Check connect to Nuvoton");
    EXPECT_EQ(n.steps(), kFirstStep);
    EXPECT_FALSE(w.BitBtnFILE_OPEN->isEnabled());
    EXPECT_TRUE(w.BitBtn_EXIT_NUV->isEnabled());
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(w.CGauge_progrss->maximum(), 512);
    EXPECT_TRUE(n.has(" Your steps:"));

    // Settings writes the cable choice to the memo and shows the power-on box once, then enables
    // only CONNECT.
    QTest::mouseClick(w.BitBtn_SETTINGS, Qt::LeftButton);
    EXPECT_TRUE(n.has("Selected 30 pin FFC (TYPE B)"));
    EXPECT_TRUE(n.has("Settings for NUVOTON send."));
    ASSERT_EQ(n.answers.boxes.size(), 1u);
    EXPECT_EQ(n.answers.boxes[0].first, QMessageBox::Information);
    EXPECT_EQ(n.answers.boxes[0].second, nuv_text::kPowerOn);
    EXPECT_EQ(n.steps(), (std::array<bool, 4>{false, true, false, false}));

    // Paced by the wire, the vector file takes a few milliseconds per line: EXIT meanwhile
    // leaves the window as it is.
    n.sim.ziv->setWireModel({true});
    QTest::mouseClick(w.BitBtn_CONNECT, Qt::LeftButton);
    ASSERT_EQ(w.logic().state(), NuvState::TXT_SEND);
    const int lines = w.Memo_NUV_JTAG->lineCount();
    // EXIT during the send does not close the window, and the memo loses no lines.
    QTest::mouseClick(w.BitBtn_EXIT_NUV, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_GE(w.Memo_NUV_JTAG->lineCount(), lines);
    // READ becoming enabled marks the end of the connect; the ID line and the ready message are
    // then in the memo.
    ASSERT_TRUE(test::processEventsUntil([&] { return w.BitBtn_NUV_JTAG_RD->isEnabled(); }, 5000));
    EXPECT_TRUE(n.has("Read NUVOTON ID 0FE2201F"));
    EXPECT_TRUE(n.has("I`m ready to READ or WRITE."));
    EXPECT_EQ(n.steps(), (std::array<bool, 4>{false, true, true, true}));
    n.sim.ziv->setWireModel({false});

    n.answers.file = n.dir.path() / "NUV_dump.bin";
    QTest::mouseClick(w.BitBtn_NUV_JTAG_RD, Qt::LeftButton);
    // The read asks for exactly one file, through a dialog titled "Save file".
    EXPECT_EQ(n.answers.dialogTitles, std::vector<std::string>{"Save file"});
    // The message timer ends the read: the power-off box, then the first step again.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return n.answers.boxes.size() == 2 && w.logic().state() == NuvState::NONE; }, 15000));
    EXPECT_EQ(n.answers.boxes[1],
              std::make_pair(QMessageBox::Information, std::string(nuv_text::kPowerOff)));
    EXPECT_TRUE(n.has("Reading complete. "));
    EXPECT_EQ(w.CGauge_progrss->value(), 512);
    EXPECT_EQ(w.CGauge_progrss->colour(), colour::kGreen);
    EXPECT_EQ(n.steps(), kFirstStep);
    // The saved file must equal the simulated flash byte for byte, and the device is closed
    // afterwards.
    EXPECT_EQ(readFile(n.answers.file), n.sim.ziv->withTarget<sim::NuvEcChip>(
                                            [](const sim::NuvEcChip& t) { return t.flash.bytes; }));
    EXPECT_FALSE(n.sim.ziv->isOpen());

    // Now EXIT releases the window and clears it.
    QTest::mouseClick(w.BitBtn_EXIT_NUV, Qt::LeftButton);
    // With nothing running, EXIT hides the window and empties the memo.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Memo_NUV_JTAG->toPlainText().toStdString(), "");
}

TEST(NuvJtagWindowGui, TypeAOnAZivWithoutTheCpldNamesItsLeads) {
    NuvWindow n("NPCE");
    auto& w = *n.window;
    // Clearing CheckBox1 selects the other cable; Settings then shows two boxes, the first naming
    // the leads to connect.
    QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
    ASSERT_FALSE(w.CheckBox1->isChecked());
    QTest::mouseClick(w.BitBtn_SETTINGS, Qt::LeftButton);
    ASSERT_EQ(n.answers.boxes.size(), 2u);
    EXPECT_EQ(n.answers.boxes[0].second,
              std::string(nuv_text::kConnectLeads) + "\nA24 B12 C21 D10 E11");
    EXPECT_TRUE(n.has("User selected A24 B12 C21 D10 E11"));
    // Only CONNECT is enabled afterwards, as after Settings in the first test.
    EXPECT_EQ(n.steps(), (std::array<bool, 4>{false, true, false, false}));
}

// From the main window: Start with "NUVOTON jtag" shows this window, whose steps read the
// flash.
TEST(NuvJtagWindowGui, StartOpensTheWindowThatReadsTheFlash) {
    test::ScopedTempDir dir;
    auto s = test::simulateForGui("identity=NPCE");
    gui::Application app(s.driver);
    auto& main = app.mainWindow();
    main.show();
    // The caption is asserted too, so a reordered selector fails here instead of opening another
    // window.
    main.MAIN_SELECTOR->setCurrentIndex(3);
    ASSERT_EQ(main.MAIN_SELECTOR->currentText().toStdString(), "NUVOTON jtag");
    QTest::mouseClick(main.MAIN_CONNECT, Qt::LeftButton);
    auto* w = dynamic_cast<gui::TForm_NUVOTON_JTAG*>(app.registry().window(WindowId::NuvotonJtag));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return w->isVisible(); }));
    EXPECT_FALSE(main.isVisible());
    // A separate Answers is needed because the application builds this window, not NuvWindow; its
    // hook is set only once the window is found and visible.
    Answers answers;
    answers.file = dir.path() / "NUV_.bin";
    w->runModal = answers.hook();
    QTest::mouseClick(w->BitBtn_SETTINGS, Qt::LeftButton);
    ASSERT_TRUE(w->BitBtn_CONNECT->isEnabled());
    QTest::mouseClick(w->BitBtn_CONNECT, Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return w->BitBtn_NUV_JTAG_RD->isEnabled(); }));
    QTest::mouseClick(w->BitBtn_NUV_JTAG_RD, Qt::LeftButton);
    // The read is over when the state is back at NONE and SETTINGS is enabled again.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return w->logic().state() == NuvState::NONE && w->BitBtn_SETTINGS->isEnabled(); },
        15000));
    EXPECT_NE(w->Memo_NUV_JTAG->toPlainText().toStdString().find("Reading complete. "),
              std::string::npos);
    EXPECT_EQ(readFile(answers.file), s.ziv->withTarget<sim::NuvEcChip>(
                                          [](const sim::NuvEcChip& t) { return t.flash.bytes; }));
    QTest::mouseClick(w->BitBtn_EXIT_NUV, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(main.isVisible());
}

}  // namespace
}  // namespace ziv
