#pragma once
// The task-window kit on the console: memo lines and boxes go to standard output in order,
// the file dialogs are answered with the file from the arguments, the gauge is the progress
// line on standard error, and the buttons are not drawn. A window's own controls are ignored
// unless a command needs one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cli/console.h"
#include "core/task_view.h"
#include "core/windows.h"

namespace ziv::cli {

class ConsoleTaskView : public virtual TaskView, public WindowNavigator {
public:
    explicit ConsoleTaskView(Console& console) : console_(console) {}

    // What both file dialogs answer; nothing cancels them.
    std::optional<std::filesystem::path> file;

    void addLine(const std::string& line) override { console_.line(line); }
    // The system's reasons go to standard error, apart from the memo's lines.
    void systemReason(const std::string& text) override { console_.reason(text); }
    void clearMemo() override {}
    void setGaugeMax(std::int64_t max) override { console_.setGaugeMax(max); }
    void setGaugeProgress(std::int64_t progress) override { console_.setGaugeProgress(progress); }
    void setGaugeColour(Rgb colour) override { console_.setGaugeColour(colour); }
    void setButtonEnabled(ButtonId, bool) override {}
    std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec&) override {
        return file;
    }
    std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec&) override {
        return file;
    }
    void showErrorBox(const std::string& text) override {
        errorShown_ = true;
        console_.errorBox(text);
    }
    void showInformationBox(const std::string& text) override { console_.informationBox(text); }
    void continueOnViewThread(std::function<void()> step) override { step(); }
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}

    bool errorShown() const { return errorShown_; }

protected:
    Console& console_;

private:
    bool errorShown_ = false;
};

// What a family offers to `check | read FILE | write FILE`.
struct FileActions {
    // Runs before the action; false fails the command.
    std::function<bool()> prepare;
    // Empty when the family's row has no "check".
    std::function<bool()> check;
    std::function<void()> read;
    std::function<void()> write;
    // Waits for the operation to end; true when it succeeded.
    std::function<bool()> succeeded;
};

// Runs the parsed action ("check", "read FILE" or "write FILE"), the file answering the
// view's dialogs; the exit status of the command.
int runFileAction(const Arguments& args, ConsoleTaskView& view, const FileActions& actions);

}  // namespace ziv::cli
