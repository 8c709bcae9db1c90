/*
 * Builds a small window for a task with no work in this build: a fixed message and an EXIT button
 * that shows the main window and hides this one through the navigator.
 */
#include "gui/placeholder_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/window_style.h"

namespace ziv::gui {

PlaceholderTaskWindow::PlaceholderTaskWindow(WindowId id, const char* caption,
                                             WindowNavigator& navigator)
    : QWidget(nullptr) {
    askForExactly(this, kMinimiseOnlyWindow);
    setObjectName(QString::fromUtf8(windowClassName(id).data()));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("This task is not available in this build.", this));
    exitButton = new QPushButton("EXIT", this);
    layout->addWidget(exitButton, 0, Qt::AlignRight);
    resize(420, 140);
    // The navigator is captured by reference, so it must outlive this window.
    connect(exitButton, &QPushButton::clicked, this, [&navigator, id] {
        navigator.showWindow(WindowId::Main);
        navigator.hideWindow(id);
    });
}

}  // namespace ziv::gui
