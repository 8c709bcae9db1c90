// ziv-cli kb90: the KB90xx window's actions from the console. Dialogs are answered from the
// arguments; memo lines and boxes go to standard output in order.
#include <algorithm>
#include <mutex>
#include <optional>

#include "cli/console_view.h"
#include "core/program_folder.h"
#include "tasks/kb901x_form/kb90_logic.h"

namespace ziv::cli {

namespace {

// The wiring instruction is the one control of the window the console prints.
class ConsoleKb90View final : public ConsoleTaskView, public Kb90FormView {
public:
    explicit ConsoleKb90View(Console& console) : ConsoleTaskView(console) {}
    void setWiringText(const std::string& text) override { wiring_ = text; }
    const std::string& wiring() const { return wiring_; }

private:
    std::string wiring_;
};

// The database of the working directory, as the window reads it; the sample beside the
// program when the working directory has none.
std::filesystem::path databasePath() {
    if (std::filesystem::exists(kEneDatabaseName))
        return kEneDatabaseName;
    return programFolder() / kEneDatabaseName;
}

bool parseNumber(const std::string& text, int& out) {
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stoi(text);
    return true;
}

int runWiring(CommandContext& c, Kb90WindowLogic& logic, ConsoleKb90View& view,
              const std::vector<std::string>& args) {
    int entry = -1;
    int pins = -1;
    bool reverse = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--entry" && hasValue && parseNumber(args[i + 1], entry)) {
            ++i;
        } else if (args[i] == "--cable" && hasValue && parseNumber(args[i + 1], pins)) {
            ++i;
        } else if (args[i] == "--reverse") {
            reverse = true;
        } else {
            return kExitUsage;
        }
    }
    if (entry < 1 || pins < 0)
        return kExitUsage;
    if (static_cast<std::size_t>(entry) >= logic.boardEntries().size()) {
        c.console.line("no database entry " + std::to_string(entry) + " in \"" +
                       std::string(kEneDatabaseName) + "\"");
        return kExitFailed;
    }
    const auto cable =
        std::find_if(kFfcCables.begin(), kFfcCables.end(),
                     [pins](std::string_view caption) { return cablePinCount(caption) == pins; });
    if (cable == kFfcCables.end()) {
        c.console.line("no " + std::to_string(pins) +
                       " pin cable: 18, 20, 24, 25, 26, 28, 30 or 32");
        return kExitUsage;
    }
    logic.ComboBox_KB901XSelect(entry);
    if (reverse)
        logic.CheckBox_KB901XClick(false);
    logic.ComboBox_KB901X_FFCSelect(static_cast<int>(cable - kFfcCables.begin()));
    if (view.errorShown())
        return kExitFailed;
    c.console.line(view.wiring());
    return view.wiring().rfind(wiring_text::kConnectPrefix, 0) == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int runKb90(CommandContext& c) {
    std::vector<std::string> args = c.args;
    const auto zentabFlag = std::find(args.begin(), args.end(), "--zentab");
    const bool zentab = zentabFlag != args.end();
    if (zentab)
        args.erase(zentabFlag);
    if (args.empty())
        return kExitUsage;

    ConsoleKb90View view(c.console);
    Kb90WindowLogic logic(Kb90WindowDeps{c.driver, view, view, databasePath()});
    if (args[0] == "wiring")
        return zentab ? kExitUsage
                      : runWiring(c, logic, view, std::vector(args.begin() + 1, args.end()));

    const auto selectZentab = [&] {
        if (logic.boardEntries().empty()) {
            c.console.line("no \"" + std::string(kEneDatabaseName) +
                           "\" here or beside the program: the ZENTAB board cannot be selected");
            return false;
        }
        logic.ComboBox_KB901XSelect(0);
        return logic.zentabDetected();
    };
    return runFileAction(
        args, view,
        FileActions{zentab ? std::function<bool()>(selectZentab) : nullptr,
                    [&] { return logic.checkConnection(); }, [&] { logic.KB901X_READClick(); },
                    [&] { logic.KB901X_WRITEClick(); },
                    [&] {
                        logic.waitForWorker();
                        return logic.lastPassSucceeded();
                    }});
}

}  // namespace ziv::cli
