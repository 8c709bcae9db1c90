// ziv-cli ite: the ITE window's operator sequence from the console (select the entry, Apply
// settings, Check connection, then the action). The English log goes to standard output,
// or the Russian one with --russian.
#include <algorithm>

#include "cli/console_view.h"
#include "core/program_folder.h"
#include "tasks/ite/ite_logic.h"

namespace ziv::cli {

namespace {

class ConsoleIteView final : public ConsoleTaskView, public ite::IteFormView {
public:
    ConsoleIteView(Console& console, bool russian) : ConsoleTaskView(console), russian_(russian) {}
    void addRussianLine(const std::string& line) override {
        if (russian_)
            console_.line(line);
    }
    void addEnglishLine(const std::string& line) override {
        if (!russian_)
            console_.line(line);
    }

private:
    bool russian_;
};

std::filesystem::path databasePath() {
    if (std::filesystem::exists(ite::kIteDatabaseName))
        return ite::kIteDatabaseName;
    return programFolder() / ite::kIteDatabaseName;
}

bool parseIndex(const std::string& text, int& out) {
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stoi(text);
    return true;
}

struct IteArgs {
    std::string action;
    std::optional<std::string> file;
    int entry = -1;
    bool reverse = false;
    bool chipErase = false;
    bool russian = false;
};

// False on a usage error.
bool parseArgs(const std::vector<std::string>& args, IteArgs& out) {
    if (args.empty())
        return false;
    out.action = args[0];
    std::size_t i = 1;
    if ((out.action == "read" || out.action == "write") && i < args.size())
        out.file = args[i++];
    for (; i < args.size(); ++i) {
        if (args[i] == "--entry" && i + 1 < args.size() && parseIndex(args[i + 1], out.entry))
            ++i;
        else if (args[i] == "--reverse" && out.action == "apply")
            out.reverse = true;
        else if (args[i] == "--chip-erase" && out.action == "write")
            out.chipErase = true;
        else if (args[i] == "--russian")
            out.russian = true;
        else
            return false;
    }
    if (out.action == "list")
        return out.entry < 0;
    if (out.action != "apply" && out.action != "check" && out.action != "read" &&
        out.action != "write")
        return false;
    if ((out.action == "read" || out.action == "write") && !out.file)
        return false;
    return out.entry >= 1;
}

}  // namespace

int runIte(CommandContext& c) {
    IteArgs a;
    if (!parseArgs(c.args, a))
        return kExitUsage;
    ConsoleIteView view(c.console, a.russian);
    ite::IteWindowLogic logic(ite::IteWindowDeps{c.driver, view, view, databasePath()});
    if (a.action == "list") {
        for (std::size_t i = 0; i < logic.items().size(); ++i)
            c.console.line(std::to_string(i) + ": " + logic.items()[i]);
        return logic.items().size() > 1 ? kExitOk : kExitFailed;
    }
    if (static_cast<std::size_t>(a.entry) >= logic.items().size()) {
        c.console.line("no entry " + std::to_string(a.entry) + " in the motherboard list");
        return kExitFailed;
    }
    logic.ITE_ComboBox_MB_SWITCHSelect(a.entry);
    if (a.reverse)
        logic.ITE_CheckBoxClick();
    if (view.errorShown())
        return kExitFailed;
    logic.ITE_SETUP_BitBtnClick();
    if (!logic.settingsSent())
        return kExitFailed;
    if (a.action == "apply")
        return kExitOk;
    logic.ITE_CHECK_CON_BitBtnClick();
    logic.waitForWorker();
    if (!logic.lastSucceeded())
        return kExitFailed;
    if (a.action == "check")
        return kExitOk;
    view.file = std::filesystem::path(*a.file);
    if (a.action == "read") {
        logic.ITE_READ_BitBtnClick();
    } else {
        logic.CheckBox_BL_SECClick(!a.chipErase);
        logic.ITE_WRITE_BitBtnClick();
    }
    logic.waitForWorker();
    return logic.lastSucceeded() && logic.mode() == ite::IteMode::NONE ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
