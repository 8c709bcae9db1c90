#pragma once
// A task window whose work is not in this build yet: its caption and an EXIT back to the
// main window.

#include <QPushButton>
#include <QWidget>

#include "core/windows.h"

namespace ziv::gui {

class PlaceholderTaskWindow final : public QWidget {
public:
    PlaceholderTaskWindow(WindowId id, const char* caption, WindowNavigator& navigator);
    QPushButton* exitButton;
};

}  // namespace ziv::gui
