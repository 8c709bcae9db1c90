#pragma once
// What the program's windows share in look: a title bar with only the minimise button, and
// Courier New for the task windows.

#include <QFont>
#include <QWidget>

namespace ziv::gui {

inline constexpr Qt::WindowFlags kMinimiseOnlyWindow =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;

// Asks the window manager for exactly `flags`. QWidget::setWindowFlags alone adds the
// window menu (and with it the close button) to a window that has a minimise button.
inline void askForExactly(QWidget* window, Qt::WindowFlags flags) {
    window->setWindowFlags(flags);
    window->overrideWindowFlags(flags);
}

// Courier New, or the system's fixed-pitch font where it is missing; 0 keeps the size.
inline QFont courierFont(int pixelSize = 0) {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    return font;
}

}  // namespace ziv::gui
