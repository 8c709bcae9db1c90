#pragma once
// The Qt side of the task-window kit, written once: memo, gauge, buttons by name, file
// dialogs from their description, message boxes. Every call is carried to the
// user-interface thread in the order it was made (gui/ui_queue.h). A task window derives
// from this class and from its logic's view interface, and adds only its own controls.

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>
#include <functional>

#include "core/colour.h"
#include "core/task_view.h"
#include "gui/gauge.h"
#include "gui/memo.h"
#include "gui/window_style.h"

namespace ziv::gui {

class TaskWindow : public QWidget, public virtual TaskView {
public:
    // The title reads exactly `caption`; the title bar offers exactly `flags`.
    TaskWindow(const char* objectName, const char* caption,
               Qt::WindowFlags flags = kMinimiseOnlyWindow);

    void addLine(const std::string& line) override;
    void clearMemo() override;
    void setGaugeMax(std::int64_t max) override;
    void setGaugeProgress(std::int64_t progress) override;
    void setGaugeColour(Rgb colour) override;
    void setButtonEnabled(ButtonId button, bool enabled) override;
    // Modal, on the user-interface thread (from a click or a continued step).
    std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec& dialog) override;
    std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec& dialog) override;
    void showErrorBox(const std::string& text) override;
    void showInformationBox(const std::string& text) override;
    void continueOnViewThread(std::function<void()> step) override;

    // Runs every modal dialog and box of the window; the offscreen tests answer them here.
    std::function<int(QDialog&)> runModal = [](QDialog& dialog) { return dialog.exec(); };

protected:
    // The window's memo and gauge, if it has them; calls for a missing one are dropped.
    void useMemo(Memo* memo) { memo_ = memo; }
    void useGauge(ColourGauge* gauge) { gauge_ = gauge; }
    // The window's EXIT. The window manager may offer a close button whatever the hints say,
    // and Alt+F4 works anyway: such a close does what a click on EXIT would, and only while
    // EXIT is enabled and `idle` holds (for a window whose EXIT also stops the operation).
    // A window without an EXIT just goes.
    void useExit(QAbstractButton* exit, std::function<bool()> idle = {}) {
        exit_ = exit;
        exitIdle_ = std::move(idle);
    }
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<std::filesystem::path> runFileDialog(const FileDialogSpec& spec, bool save);
    void showBox(bool error, const std::string& text);

    Memo* memo_ = nullptr;
    ColourGauge* gauge_ = nullptr;
    QAbstractButton* exit_ = nullptr;
    std::function<bool()> exitIdle_;
};

// A button's own text colour, shown only while it is enabled: disabled, it greys like any.
void setButtonTextColour(QAbstractButton* button, Rgb colour, bool bold = false);

}  // namespace ziv::gui
