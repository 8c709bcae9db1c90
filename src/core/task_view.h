#pragma once
// The task-window kit: what every task window shows, as one view interface. A window adds
// only its own controls, in a small interface that derives from this one (virtually, so a
// Qt window, a recording view and a console view implement the kit once each).
//
// Calls may come from a worker's thread; a view with a user-interface thread carries them
// there in the order they were made.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour.h"
#include "link/identify.h"

namespace ziv {

// A window's button (or check box), by the name the window gives it ("KB901X_READ").
using ButtonId = std::string_view;

// A file dialog as the window describes it. The filter is "description|pattern|…".
struct FileDialogSpec {
    std::string_view name;  // the dialog's own name ("SaveDialog1")
    std::string_view title;
    std::string_view filter;
    std::string_view defaultExtension;  // with its dot; empty: none
    std::string_view defaultName;       // empty: none
    bool promptOverwrite;
};

// The filter as "description (patterns)" entries. "*.*" means every file, and many files
// here have no extension: it becomes "*", in the pattern and in the description.
std::vector<std::string> dialogNameFilters(std::string_view filter);

// The memo lines (addLine, from LinkMessages) receive the link's messages as well.
class TaskView : public LinkMessages {
public:
    virtual void clearMemo() = 0;
    virtual void setGaugeMax(std::int64_t max) = 0;
    virtual void setGaugeProgress(std::int64_t progress) = 0;
    virtual void setGaugeColour(Rgb colour) = 0;
    virtual void setButtonEnabled(ButtonId button, bool enabled) = 0;
    // The chosen path, or nothing when the operator cancelled.
    virtual std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec& dialog) = 0;
    virtual std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec& dialog) = 0;
    virtual void showErrorBox(const std::string& text) = 0;
    virtual void showInformationBox(const std::string& text) = 0;
    // Runs `step` where the view's own calls run (the user-interface thread), after every
    // call made before it. A worker hands back what needs the operator, such as a dialog.
    virtual void continueOnViewThread(std::function<void()> step) = 0;
};

// The text of a file error box: the window's own text, then the path and the reason.
std::string fileErrorText(std::string_view text, const std::filesystem::path& path,
                          std::string_view reason);

}  // namespace ziv
