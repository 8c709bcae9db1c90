// tarvelund-ziv: the desktop program.
#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <exception>

#include "app/main_window.h"
#include "core/regular_file.h"
#include "drivers/driver_select.h"
#include "gui/application.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_TIME, "");
    ziv::ignoreFileSizeLimitSignal();
    ziv::gui::nameApplication();
    try {
        std::string error;
        auto driver = ziv::makeDriverFromEnvironment("", error);
        if (!driver) {
            QMessageBox::critical(nullptr, ziv::window_caption::kApplicationTitle,
                                  QString::fromStdString(error));
            return 2;
        }
        ziv::gui::Application windows(driver);
        windows.mainWindow().show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, ziv::window_caption::kApplicationTitle, e.what());
        return 1;
    }
}
