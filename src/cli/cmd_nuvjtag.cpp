// ziv-cli nuvjtag: the Nuvoton JTAG window's steps from the console, in the window's order:
// the pin settings, the ID check with the vector file, then the read or the write. Dialogs
// are answered from the arguments; memo lines and boxes go to standard output in order.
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
    const bool pin1ToPin1 = !c.args.has("--type-a");
    const std::string_view action = c.args.action->name;
    const Step last = action == "settings"  ? Step::Settings
                      : action == "connect" ? Step::Connect
                      : action == "read"    ? Step::Read
                                            : Step::Write;

    ConsoleNuvView view(c.console);
    {
        using namespace progress_word;
        c.console.setGaugePhases({nuv::kPageCount,
                                  {{colour::kGreen, kReading, nuv::kFlashSize},
                                   {nuv_colour::kMagenta, kErasing, nuv::kFlashSize},
                                   {colour::kRed, kWriting, nuv::kFlashSize},
                                   {colour::kYellow, kVectors, 0, 0, kLines}}});
    }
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
    view.file = c.args.operands.at(0);
    if (last == Step::Read)
        logic.BitBtn_NUV_JTAG_RDClick();
    else
        logic.BitBtn_NUV_JTAG_WRClick();
    logic.waitForWorker();
    // The operation ran when its end armed the message timer; the timer's dialog ends it.
    if (!logic.messageTimerPending())
        return kExitFailed;
    logic.Timer_MSG_ERTimer();
    logic.waitForWorker();
    return logic.result() == NuvResult::OK ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
