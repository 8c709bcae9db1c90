#pragma once
// What the program's windows share in look: a title bar with only the minimise button, and
// Courier New for the task windows.

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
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

// A message box is as wide as its text; a short text left the window manager room for only
// "Tarv…_ZIV" of the title. Room for the title, its icon and the title bar's buttons.
inline void widenForTitle(QMessageBox& box) {
    constexpr int kTitleBarExtras = 200;
    const int width =
        QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace ziv::gui
