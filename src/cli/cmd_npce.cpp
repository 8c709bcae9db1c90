// ziv-cli npce: the NPCE window's actions from the console. Dialogs are answered from the
// arguments; memo lines and boxes go to standard output in order.
#include "cli/console_view.h"
#include "tasks/npce/npce_logic.h"

namespace ziv::cli {

int runNpce(CommandContext& c) {
    const bool zentab = c.args.has("--zentab");

    ConsoleTaskView view(c.console);
    c.console.setGaugePhases(flashGauge(npce::kGaugeMax, npce::kFlashSize));
    NpceWindowLogic logic(NpceWindowDeps{c.driver, view, view});
    logic.CheckBox_EXTBOARDClick(zentab);
    return runFileAction(
        c.args, view,
        FileActions{nullptr, [&] { return logic.checkConnection(); },
                    [&] { logic.NPCE_READClick(); }, [&] { logic.NPCE_WRITEClick(); },
                    [&] {
                        logic.waitForWorker();
                        return logic.lastPassSucceeded();
                    }});
}

}  // namespace ziv::cli
