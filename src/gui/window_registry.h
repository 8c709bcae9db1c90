#pragma once
// Shows and hides the program's windows by id, on the user-interface thread.

#include <QObject>
#include <QWidget>
#include <array>

#include "core/windows.h"

namespace ziv::gui {

class WindowRegistry final : public QObject, public WindowNavigator {
public:
    WindowRegistry() = default;
    void add(WindowId id, QWidget* window) { windows_[index(id)] = window; }
    QWidget* window(WindowId id) const { return windows_[index(id)]; }

    void showWindow(WindowId id) override;
    void hideWindow(WindowId id) override;

private:
    static std::size_t index(WindowId id) { return static_cast<std::size_t>(id); }
    std::array<QWidget*, kWindowCreationOrder.size()> windows_{};
};

}  // namespace ziv::gui
