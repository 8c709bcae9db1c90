// ziv-cli ite: the ITE window's operator sequence from the console (select the entry, Apply
// settings, Check connection, then the action). The English log goes to standard output,
// or the Russian one with --russian.
#include <algorithm>

#include "cli/console_view.h"
#include "cli/database_file.h"
#include "tasks/ite/ite_logic.h"

namespace ziv::cli {

namespace {

// Sends only one language's log lines to the console, the Russian ones when asked for and the
// English ones otherwise; the other language is dropped.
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

// The flash's size and the chip are known once the connection check has run.
GaugePhases itePhases(const ite::IteWindowLogic& logic, bool write) {
    using namespace progress_word;
    // Widened to 64 bits before multiplying, so the KB figure cannot overflow int; 512 KB gives
    // 524288 bytes per phase.
    const std::int64_t flash = std::int64_t{logic.settings().ITE_FlashKB} * 1024;
    if (!write)
        return {0, {{colour::kGreen, kReading, flash}}};
    // Chip 8580's write is gauged as blank check, writing and verifying; any other chip as
    // writing, erasing and verifying. Every phase spans the whole flash.
    if (logic.chipId() == ite::kChip8580)
        return {0,
                {{colour::kYellow, kBlankCheck, flash},
                 {colour::kRed, kWriting, flash},
                 {colour::kGreen, kVerifying, flash}}};
    return {0,
            {{colour::kRed, kWriting, flash},
             {ite::colours::kFuchsia, kErasing, flash},
             {colour::kYellow, kVerifying, flash}}};
}

}  // namespace

int runIte(CommandContext& c) {
    const std::string_view action = c.args.action->name;
    ConsoleIteView view(c.console, c.args.has("--russian"));
    ite::IteWindowLogic logic(
        ite::IteWindowDeps{c.driver, view, view, databaseFile(c.console, ite::kIteDatabaseName)});
    if (action == "list") {
        for (std::size_t i = 0; i < logic.items().size(); ++i)
            c.console.answer(std::to_string(i) + ": " + logic.items()[i]);
        // Item 0 can never be selected (see the --entry check), so a list holding only it counts
        // as failure.
        return logic.items().size() > 1 ? kExitOk : kExitFailed;
    }
    if (!logic.listLoaded()) {
        c.console.reason("no usable \"" + std::string(ite::kIteDatabaseName) +
                         "\" here or beside the program: no motherboard can be selected");
        return kExitFailed;
    }
    const double entry = c.args.number("--entry");
    // With 5 items, entries 1 to 4 pass; 0, 5 and anything negative give the usage error.
    if (entry < 1 || entry >= static_cast<double>(logic.items().size()))
        return c.usageError("--entry " + c.args.text("--entry") +
                            ": the motherboard list has entries 1 to " +
                            std::to_string(logic.items().size() - 1));
    const auto selected = static_cast<std::size_t>(entry);
    const bool reverse = c.args.has("--reverse");
    // The external board reports its own orientation; the window offers no box for it.
    if (reverse &&
        logic.items()[selected].find(ite::settings_text::kExternalKey) != std::string::npos)
        return c.usageError("--reverse: entry " + c.args.text("--entry") +
                            " is the external board, which finds its orientation itself");
    // Steps follow the window's order: select, set the orientation, then Apply. An error shown
    // while selecting stops everything before settings are sent.
    logic.ITE_ComboBox_MB_SWITCHSelect(static_cast<int>(entry));
    if (reverse)
        logic.ITE_CheckBoxClick();
    if (view.errorShown())
        return kExitFailed;
    logic.ITE_SETUP_BitBtnClick();
    if (!logic.settingsSent())
        return kExitFailed;
    if (action == "apply")
        return kExitOk;
    // The check runs on the worker, so its result is read only after waitForWorker.
    logic.ITE_CHECK_CON_BitBtnClick();
    logic.waitForWorker();
    if (!logic.lastSucceeded())
        return kExitFailed;
    if (action == "check")
        return kExitOk;
    // The file is set on the view before the click that uses it.
    view.file = std::filesystem::path(c.args.operands.at(0));
    c.console.setGaugePhases(itePhases(logic, action == "write"));
    if (action == "read") {
        logic.ITE_READ_BitBtnClick();
    } else {
        // The box is checked unless --chip-erase was given.
        logic.CheckBox_BL_SECClick(!c.args.has("--chip-erase"));
        logic.ITE_WRITE_BitBtnClick();
    }
    logic.waitForWorker();
    // Success also needs the logic back in mode NONE after the worker ends.
    return logic.lastSucceeded() && logic.mode() == ite::IteMode::NONE ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
