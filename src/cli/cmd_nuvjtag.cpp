// ziv-cli nuvjtag: the Nuvoton JTAG window's steps from the console, in the window's order:
// the pin settings, the ID check with the vector file, then the read or the write. Dialogs
// are answered from the arguments; memo lines and boxes go to standard output in order.
#include <algorithm>

#include "cli/console_view.h"
#include "core/program_folder.h"
#include "tasks/nuvoton_jtag_form/nuv_logic.h"

namespace ziv::cli {

namespace {

class ConsoleNuvView final : public ConsoleTaskView, public NuvFormView {
public:
    explicit ConsoleNuvView(Console& console) : ConsoleTaskView(console) {}
};

enum class Step { Settings, Connect, Read, Write };

}  // namespace

int runNuvJtag(CommandContext& c) {
    std::vector<std::string> args = c.args;
    const auto typeA = std::find(args.begin(), args.end(), "--type-a");
    const bool pin1ToPin1 = typeA == args.end();
    if (!pin1ToPin1)
        args.erase(typeA);
    if (args.empty())
        return kExitUsage;
    Step last;
    if (args[0] == "settings" && args.size() == 1)
        last = Step::Settings;
    else if (args[0] == "connect" && args.size() == 1)
        last = Step::Connect;
    else if (args[0] == "read" && args.size() == 2)
        last = Step::Read;
    else if (args[0] == "write" && args.size() == 2)
        last = Step::Write;
    else
        return kExitUsage;

    ConsoleNuvView view(c.console);
    NuvJtagWindowLogic logic(NuvWindowDeps{c.driver, view, view, programFolder()});
    logic.CheckBox1Click(pin1ToPin1);
    logic.BitBtn_SETTINGSClick();
    if (!logic.enabled(nuv_button::kConnect))
        return kExitFailed;
    if (last == Step::Settings)
        return kExitOk;
    logic.BitBtn_CONNECTClick();
    logic.waitForWorker();
    if (!logic.enabled(nuv_button::kRead))
        return kExitFailed;
    if (last == Step::Connect)
        return kExitOk;
    view.file = args[1];
    if (last == Step::Read)
        logic.BitBtn_NUV_JTAG_RDClick();
    else
        logic.BitBtn_NUV_JTAG_WRClick();
    logic.waitForWorker();
    // The operation ran when its end armed the message timer; the timer's dialog ends it.
    if (!logic.messageTimerPending())
        return kExitFailed;
    logic.Timer_MSG_ERTimer();
    return logic.result() == NuvResult::OK ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
