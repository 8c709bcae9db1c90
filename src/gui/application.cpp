#include "gui/application.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

#include "app/main_window.h"
#include "app/update_window.h"
#include "tasks/edid/edid_window.h"
#include "tasks/ite/ite_window.h"
#include "tasks/kb901x_form/kb90_window.h"
#include "tasks/keyboard/keyboard_window.h"
#include "tasks/mec16xx/mec_window.h"
#include "tasks/npce/npce_window.h"
#include "tasks/nuvoton_jtag_form/nuv_window.h"
#include "tasks/testconnect/testconnect_window.h"

namespace ziv::gui {

void nameApplication() {
    QCoreApplication::setApplicationName(window_caption::kApplicationTitle);
}

static void centreOnScreen(QWidget* w) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
}

Application::Application(std::shared_ptr<FtdiDriver> driver) {
    // Only the main window ends the program: while it is hidden behind a task window, no
    // other window that goes (nor a box of theirs) may end it mid-operation.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    for (WindowId id : kWindowCreationOrder) {
        std::unique_ptr<QWidget> w;
        switch (id) {
            case WindowId::Main: {
                auto m = std::make_unique<TForm1>(driver, updateForward_, registry_);
                main_ = m.get();
                w = std::move(m);
                break;
            }
            case WindowId::Edid:
                w = std::make_unique<TEDID_form>(driver, registry_);
                break;
            case WindowId::KeyboardTest:
                w = std::make_unique<TKeyboard_testing>(driver, registry_);
                break;
            case WindowId::Testing:
                w = std::make_unique<TTESTING>(driver);
                break;
            case WindowId::Kb90:
                w = std::make_unique<TKB901X_forms>(driver, registry_);
                break;
            case WindowId::NuvotonJtag:
                w = std::make_unique<TForm_NUVOTON_JTAG>(driver, registry_);
                break;
            case WindowId::Ite:
                w = std::make_unique<TITE_FORM>(driver, registry_);
                break;
            case WindowId::Mec16:
                w = std::make_unique<TMEC16_Form>(driver, registry_);
                break;
            case WindowId::Npce:
                w = std::make_unique<TNPCE_FORM>(driver, registry_);
                break;
            case WindowId::Update: {
                auto u = std::make_unique<TUPDATE_FORM>(registry_);
                update_ = u.get();
                updateForward_.target = update_;
                w = std::move(u);
                break;
            }
        }
        centreOnScreen(w.get());
        registry_.add(id, w.get());
        created_.push_back(w.get());
        owned_.push_back(std::move(w));
    }
    // The test window has no button anywhere; technicians reach it with Ctrl+T.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), main_);
    QObject::connect(shortcut, &QShortcut::activated, main_,
                     [this] { registry_.showWindow(WindowId::Testing); });
}

// The main window's worker reports to the update window: the main window (which stops and
// joins its worker) goes first.
Application::~Application() {
    for (auto& w : owned_)
        if (w.get() == main_)
            w.reset();
    owned_.clear();
}

}  // namespace ziv::gui
