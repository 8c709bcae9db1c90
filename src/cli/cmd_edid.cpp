#include "cli/console.h"
#include "tasks/edid/edid_logic.h"

namespace ziv::cli {

namespace {

// The EDID window as console lines; both file dialogs are answered with FILE.
class ConsoleEdidView final : public EdidWindowView, public WindowNavigator {
public:
    ConsoleEdidView(Console& console, std::filesystem::path file)
        : console_(console), file_(std::move(file)) {}
    void addLine(const std::string& line) override { console_.line(line); }
    void clearMemo() override {}
    std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec&) override {
        return file_;
    }
    std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec&) override {
        return file_;
    }
    void showErrorBox(const std::string& text) override { console_.errorBox(text); }
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}

private:
    Console& console_;
    std::filesystem::path file_;
};

}  // namespace

int runEdid(CommandContext& c) {
    if (c.args.size() != 2 || (c.args[0] != "read" && c.args[0] != "write"))
        return kExitUsage;
    ConsoleEdidView view(c.console, c.args[1]);
    EdidWindowLogic logic(c.driver, view, view);
    const EdidOutcome outcome =
        c.args[0] == "read" ? logic.EDID_READClick() : logic.EDID_WRITEClick();
    return outcome == EdidOutcome::Done ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
