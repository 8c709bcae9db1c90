// ziv-cli kb90: the KB90xx window's actions from the console. Dialogs are answered from the
// arguments; memo lines and boxes go to standard output in order.
#include <algorithm>
#include <mutex>
#include <optional>

#include "cli/console_view.h"
#include "cli/database_file.h"
#include "tasks/kb901x_form/kb90_logic.h"

namespace ziv::cli {

namespace {

// The wiring instruction is the one control of the window the console prints.
class ConsoleKb90View final : public ConsoleTaskView, public Kb90FormView {
public:
    // Keeps the last wiring text the logic set, so runWiring can print and test it after the
    // selections.
    explicit ConsoleKb90View(Console& console) : ConsoleTaskView(console) {}
    void setWiringText(const std::string& text) override { wiring_ = text; }
    const std::string& wiring() const { return wiring_; }

private:
    std::string wiring_;
};

// "18, 20, 24, 25, 26, 28, 30 or 32"
std::string cablePinCounts() {
    // The separator depends on position: with three cables of 18, 20 and 24 pins the result is
    // "18, 20 or 24".
    std::string list;
    for (std::size_t i = 0; i < kFfcCables.size(); ++i)
        list += (i == 0                       ? ""
                 : i + 1 == kFfcCables.size() ? " or "
                                              : ", ") +
                std::to_string(cablePinCount(kFfcCables[i]));
    return list;
}

int runWiring(CommandContext& c, Kb90WindowLogic& logic, ConsoleKb90View& view) {
    const double entry = c.args.number("--entry");
    const double pins = c.args.number("--cable");
    const std::string entryText = "--entry " + c.args.text("--entry");
    // Rejects 0 and negatives now; the upper bound waits until the selector is known.
    if (entry < 1)
        return c.usageError(entryText + ": entries are numbered from 1");
    const auto cable =
        std::find_if(kFfcCables.begin(), kFfcCables.end(),
                     [pins](std::string_view caption) { return cablePinCount(caption) == pins; });
    if (cable == kFfcCables.end())
        return c.usageError("no " + c.args.text("--cable") + " pin cable: " + cablePinCounts());
    // The ZENTAB board comes first in the selector, before the database's entries.
    const auto& selector = logic.boardEntries();
    if (selector.empty()) {
        c.console.reason("no usable \"" + std::string(kEneDatabaseName) +
                         "\" here or beside the program: no database entry " +
                         c.args.text("--entry"));
        return kExitFailed;
    }
    // One less than the selector, since ZENTAB sits at index 0; entry N selects selector index N,
    // the database's Nth entry.
    const std::size_t entries = selector.size() - 1;
    if (entry > static_cast<double>(entries))
        return c.usageError(entryText + ": the database has " + std::to_string(entries) +
                            (entries == 1 ? " entry" : " entries"));
    // A fractional entry is truncated by the cast, so 2.7 selects entry 2.
    logic.ComboBox_KB901XSelect(static_cast<int>(entry));
    if (c.args.has("--reverse"))
        logic.CheckBox_KB901XClick(false);
    // The cable's index in kFfcCables is the index the cable selector takes.
    logic.ComboBox_KB901X_FFCSelect(static_cast<int>(cable - kFfcCables.begin()));
    if (view.errorShown())
        return kExitFailed;
    c.console.answer(view.wiring());
    // Succeeds only when the wiring text starts with the connect prefix; rfind from position 0 is
    // a starts-with test.
    return view.wiring().rfind(wiring_text::kConnectPrefix, 0) == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int runKb90(CommandContext& c) {
    ConsoleKb90View view(c.console);
    // The gauge phases are set before the logic is built and before any action runs.
    c.console.setGaugePhases(flashGauge(kb90::kGaugeMax, kb90::kFlashSize));
    Kb90WindowLogic logic(
        Kb90WindowDeps{c.driver, view, view, databaseFile(c.console, kEneDatabaseName)});
    if (c.args.action->name == "wiring")
        return runWiring(c, logic, view);

    // Selects selector entry 0 and succeeds only when ZENTAB is then detected; it runs only when
    // --zentab was given.
    const auto selectZentab = [&] {
        if (logic.boardEntries().empty()) {
            c.console.reason("no usable \"" + std::string(kEneDatabaseName) +
                             "\" here or beside the program: the ZENTAB board cannot be selected");
            return false;
        }
        logic.ComboBox_KB901XSelect(0);
        return logic.zentabDetected();
    };
    return runFileAction(
        c.args, view,
        FileActions{c.args.has("--zentab") ? std::function<bool()>(selectZentab) : nullptr,
                    [&] { return logic.checkConnection(); }, [&] { logic.KB901X_READClick(); },
                    [&] { logic.KB901X_WRITEClick(); },
                    [&] {
                        // Passes run on the worker, so the outcome is read only after it has
                        // finished.
                        logic.waitForWorker();
                        return logic.lastPassSucceeded();
                    }});
}

}  // namespace ziv::cli
