/*
 * Carries show and hide requests to the user-interface thread; the window is looked up there, and
 * an id with no window is ignored.
 */
#include "gui/window_registry.h"

#include "gui/ui_queue.h"

namespace ziv::gui {

void WindowRegistry::showWindow(WindowId id) {
    onUiThread(this, [this, id] {
        if (QWidget* w = window(id)) {
            w->show();
            w->raise();
        }
    });
}

void WindowRegistry::hideWindow(WindowId id) {
    onUiThread(this, [this, id] {
        if (QWidget* w = window(id))
            w->hide();
    });
}

}  // namespace ziv::gui
