// ziv-demo-shots: the demo tour's screenshots. It opens the program's windows on the ZIV
// that ZIV_DRIVER names (the tour gives it the simulated one), runs Start and one operation
// in each task window as an operator would, and saves each window as a PNG file in
//   ziv-demo-shots DEMO_DIR
// It exits 1, naming the window, when an operation does not end as it should.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "app/main_window.h"
#include "app/update_window.h"
#include "core/regular_file.h"
#include "drivers/driver_select.h"
#include "gui/application.h"
#include "tasks/edid/edid_window.h"
#include "tasks/ite/ite_window.h"
#include "tasks/kb901x_form/kb90_window.h"
#include "tasks/keyboard/keyboard_window.h"
#include "tasks/mec16xx/mec_window.h"
#include "tasks/npce/npce_window.h"
#include "tasks/nuvoton_jtag_form/nuv_window.h"

namespace ziv::demo {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Generous for the simulated ZIV at its default speeds, whose slowest read takes 2 s.
constexpr milliseconds kStartBound{15000};
constexpr milliseconds kOperationBound{30000};
constexpr milliseconds kPollStep{20};
// Long enough for the three key presses of the tour's simulated keyboard.
constexpr milliseconds kScanTime{2000};
// The external board: the first entry after the list's prompt.
constexpr int kIteExternalBoard = 1;
// The keys the tour's simulated keyboard presses: (3, 7), (5, 12) and (1, 2).
constexpr int kPressedKeys[] = {71, 140, 2};

// Runs the event loop until `done` holds or `bound` passes: the windows' workers report
// through it.
bool waitUntil(const std::function<bool()>& done, milliseconds bound) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    poll.start(kPollStep);
    loop.exec();
    return done();
}

// Answers every dialog of a window as the operator would: a file dialog with `file`, a
// message box with OK after printing it.
std::function<int(QDialog&)> operatorAnswers(const fs::path& file) {
    return [file](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            std::cout << "  box: " << box->text().toStdString() << '\n';
            return int(QMessageBox::Ok);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(file.string()));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
}

bool memoHas(const gui::Memo* memo, const std::string& text) {
    return memo->toPlainText().contains(QString::fromStdString(text));
}

bool dumped(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0;
}

class Tour {
public:
    Tour(gui::Application& app, fs::path dir) : app_(app), dir_(std::move(dir)) {}

    // Saves `window` as DEMO_DIR/NAME.png and prints the path.
    bool shoot(QWidget& window, const std::string& name) {
        const fs::path file = dir_ / (name + ".png");
        if (!window.grab().save(QString::fromStdString(file.string()), "PNG"))
            return failed(name, "the screenshot could not be saved as " + file.string());
        std::cout << "Screenshot of " << window.objectName().toStdString() << " (\""
                  << window.windowTitle().toStdString() << "\"): " << file.string() << '\n';
        return true;
    }

    // Start for `caption` from the main window, as the operator presses it.
    template <typename Window>
    Window* start(const char* caption, WindowId id) {
        auto& main = app_.mainWindow();
        main.MAIN_SELECTOR->setCurrentText(caption);
        main.MAIN_CONNECT->click();
        auto* window = dynamic_cast<Window*>(app_.registry().window(id));
        if (!window || !waitUntil([window] { return window->isVisible(); }, kStartBound)) {
            failed(caption, "Start did not open the task window");
            return nullptr;
        }
        std::cout << "Start for \"" << caption << "\" opened " << window->objectName().toStdString()
                  << '\n';
        return window;
    }

    // Back to the main window through the task window's EXIT.
    bool exit(QAbstractButton* exitButton, const std::string& name) {
        exitButton->click();
        if (!waitUntil([&] { return app_.mainWindow().isVisible(); }, kStartBound))
            return failed(name, "EXIT did not lead back to the main window");
        return true;
    }

    bool failed(const std::string& name, const std::string& what) {
        std::cerr << "ziv-demo-shots: " << name << ": " << what << '\n';
        return false;
    }

    bool wait(const std::string& name, const std::function<bool()>& done) {
        return waitUntil(done, kOperationBound) ||
               failed(name, "the operation did not end as it should");
    }

    // The windows' own dumps go beside the tour's, in a folder of their own.
    fs::path dump(const std::string& name) const {
        std::error_code ec;
        fs::create_directories(dir_ / "gui", ec);
        return dir_ / "gui" / (name + ".bin");
    }

private:
    gui::Application& app_;
    fs::path dir_;
};

bool kb90(Tour& t, gui::Application& app) {
    auto* w = t.start<gui::TKB901X_forms>("ENE KB90XX", WindowId::Kb90);
    // The first Start re-flashed the ZIV: its update window shows how.
    if (!w || !t.shoot(app.updateWindow(), "update"))
        return false;
    const fs::path file = t.dump("kb90");
    w->runModal = operatorAnswers(file);
    w->KB901X_READ->click();
    return t.wait("kb90",
                  [&] {
                      return w->EXIT_KB901X->isEnabled() &&
                             memoHas(w->KB901X_Memo, kb90::text::kReadDone) && dumped(file);
                  }) &&
           t.shoot(*w, "kb90") && t.exit(w->EXIT_KB901X, "kb90");
}

bool edid(Tour& t, gui::Application&) {
    auto* w = t.start<gui::TEDID_form>("EDID lcd", WindowId::Edid);
    if (!w)
        return false;
    const fs::path file = t.dump("edid");
    w->runModal = operatorAnswers(file);
    w->EDID_READ->click();
    return t.wait("edid",
                  [&] {
                      return w->logic().state() == EdidState::NONE &&
                             memoHas(w->EDID_Memo, edid_text::kReadOk) && dumped(file);
                  }) &&
           t.shoot(*w, "edid") && t.exit(w->EXIT_EDID, "edid");
}

bool keyboard(Tour& t, gui::Application&) {
    auto* w = t.start<gui::TKeyboard_testing>("Keyboard testing", WindowId::KeyboardTest);
    if (!w)
        return false;
    const QString startCaption = w->START_SCAN->text();
    w->START_SCAN->click();
    waitUntil([] { return false; }, kScanTime);
    w->START_SCAN->click();  // STOP
    const auto pressedShown = [w] {
        for (int key : kPressedKeys)
            if (w->shape(key)->colour() == colour::kAqua)
                return false;
        return true;
    };
    return t.wait("keyboard",
                  [&] { return w->START_SCAN->text() == startCaption && pressedShown(); }) &&
           t.shoot(*w, "keyboard") && t.exit(w->EXIT_KB_TEST, "keyboard");
}

bool npce(Tour& t, gui::Application&) {
    auto* w = t.start<gui::TNPCE_FORM>("NUVOTON spi", WindowId::Npce);
    if (!w)
        return false;
    const fs::path file = t.dump("npce");
    w->runModal = operatorAnswers(file);
    w->NPCE_READ->click();
    return t.wait("npce",
                  [&] {
                      return w->EXIT_NPCE->isEnabled() &&
                             memoHas(w->NPCE_Memo, npce::text::kReadComplete) && dumped(file);
                  }) &&
           t.shoot(*w, "npce") && t.exit(w->EXIT_NPCE, "npce");
}

bool ite(Tour& t, gui::Application&) {
    auto* w = t.start<gui::TITE_FORM>("ITE", WindowId::Ite);
    if (!w)
        return false;
    const fs::path file = t.dump("ite");
    w->runModal = operatorAnswers(file);
    // The operator's sequence: the board, Apply settings, Check connection, READ.
    w->ITE_ComboBox_MB_SWITCH->setCurrentIndex(kIteExternalBoard);
    emit w->ITE_ComboBox_MB_SWITCH->activated(kIteExternalBoard);
    w->ITE_SETUP_BitBtn->click();
    w->ITE_CHECK_CON_BitBtn->click();
    const auto idle = [w] { return w->logic().mode() == ite::IteMode::NONE; };
    if (!t.wait("ite", [&] { return idle() && w->ITE_READ_BitBtn->isEnabled(); }))
        return false;
    w->ITE_READ_BitBtn->click();
    // The read leaves READ enabled again only when it completed.
    return t.wait("ite",
                  [&] {
                      return idle() && w->ITE_EXIT_BitBtn->isEnabled() &&
                             w->ITE_READ_BitBtn->isEnabled() && dumped(file);
                  }) &&
           t.shoot(*w, "ite") && t.exit(w->ITE_EXIT_BitBtn, "ite");
}

bool mec(Tour& t, gui::Application&) {
    auto* w = t.start<gui::TMEC16_Form>("MEC jtag", WindowId::Mec16);
    if (!w)
        return false;
    const fs::path file = t.dump("mec");
    w->runModal = operatorAnswers(file);
    w->BitBtn_RD_MEC16->click();
    return t.wait("mec",
                  [&] {
                      return w->logic().operation() == MecOperation::NONE &&
                             memoHas(w->Memo_MEC16, mec_text::kReadFlashDone) && dumped(file);
                  }) &&
           t.shoot(*w, "mec") && t.exit(w->EXIT_MEC16, "mec");
}

bool nuvjtag(Tour& t, gui::Application&) {
    auto* w = t.start<gui::TForm_NUVOTON_JTAG>("NUVOTON jtag", WindowId::NuvotonJtag);
    if (!w)
        return false;
    const fs::path file = t.dump("nuvjtag");
    w->runModal = operatorAnswers(file);
    // The window's steps: send the pin settings, check the connection, READ.
    w->BitBtn_SETTINGS->click();
    w->BitBtn_CONNECT->click();
    if (!t.wait("nuvjtag", [w] { return w->BitBtn_NUV_JTAG_RD->isEnabled(); }))
        return false;
    w->BitBtn_NUV_JTAG_RD->click();
    return t.wait("nuvjtag",
                  [&] {
                      return w->logic().state() == NuvState::NONE &&
                             memoHas(w->Memo_NUV_JTAG, nuv_text::kReadComplete) && dumped(file);
                  }) &&
           t.shoot(*w, "nuvjtag") && t.exit(w->BitBtn_EXIT_NUV, "nuvjtag");
}

using TaskShot = bool (*)(Tour&, gui::Application&);
constexpr TaskShot kTaskShots[] = {kb90, edid, keyboard, npce, ite, mec, nuvjtag};

}  // namespace
}  // namespace ziv::demo

int main(int argc, char** argv) {
    namespace demo = ziv::demo;
    QApplication qt(argc, argv);
    std::setlocale(LC_TIME, "");
    ziv::gui::nameApplication();
    if (argc != 2) {
        std::cerr << "usage: ziv-demo-shots DEMO_DIR\n";
        return 2;
    }
    std::string error;
    auto driver = ziv::makeDriverFromEnvironment("", error);
    if (!driver) {
        std::cerr << "ziv-demo-shots: " << error << '\n';
        return 2;
    }
    ziv::gui::Application app(driver);
    auto& main = app.mainWindow();
    main.MAIN_SELECTOR->setCurrentText("ENE KB90XX");
    main.show();
    demo::Tour tour(app, ziv::pathInFull(argv[1]));
    if (!tour.shoot(main, "main"))
        return 1;
    for (demo::TaskShot shot : demo::kTaskShots)
        if (!shot(tour, app))
            return 1;
    return 0;
}
