// ziv-cli npce: the NPCE window's actions from the console. Dialogs are answered from the
// arguments; memo lines and boxes go to standard output in order.
#include <algorithm>

#include "cli/console_view.h"
#include "tasks/npce/npce_logic.h"

namespace ziv::cli {

int runNpce(CommandContext& c) {
    std::vector<std::string> args = c.args;
    const auto zentabFlag = std::find(args.begin(), args.end(), "--zentab");
    const bool zentab = zentabFlag != args.end();
    if (zentab)
        args.erase(zentabFlag);

    ConsoleTaskView view(c.console);
    NpceWindowLogic logic(NpceWindowDeps{c.driver, view, view});
    logic.CheckBox_EXTBOARDClick(zentab);
    return runFileAction(
        args, view,
        FileActions{nullptr, [&] { return logic.checkConnection(); },
                    [&] { logic.NPCE_READClick(); }, [&] { logic.NPCE_WRITEClick(); },
                    [&] {
                        logic.waitForWorker();
                        return logic.lastPassSucceeded();
                    }});
}

}  // namespace ziv::cli
