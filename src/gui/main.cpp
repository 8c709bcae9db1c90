// tarvelund-ziv: the desktop program.
#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <exception>

#include "app/main_window.h"
#include "core/regular_file.h"
#include "drivers/driver_select.h"
#include "gui/application.h"
#include "gui/window_style.h"

// Time formatting follows the user's environment; no other locale category is set here.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_TIME, "");
    ziv::ignoreFileSizeLimitSignal();
    ziv::gui::nameApplication();
    try {
        std::string error;
        // A null driver means no backend could be made; `error` then holds the text shown in the
        // box, and the program exits with 2 before any window exists.
        auto driver = ziv::makeDriverFromEnvironment("", error);
        if (!driver) {
            QMessageBox box(QMessageBox::Critical, ziv::window_caption::kApplicationTitle,
                            QString::fromStdString(error), QMessageBox::Ok);
            ziv::gui::widenForTitle(box);
            box.exec();
            return 2;
        }
        // The windows live until this scope ends, after the event loop returns; their destructor
        // removes the main window first.
        ziv::gui::Application windows(driver);
        windows.mainWindow().show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::Critical, ziv::window_caption::kApplicationTitle, e.what(),
                        QMessageBox::Ok);
        ziv::gui::widenForTitle(box);
        box.exec();
        return 1;
    }
}
