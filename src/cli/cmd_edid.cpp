// ziv-cli edid: the EDID window's READ and WRITE from the console, through the common
// `read FILE | write FILE` helper.
#include "cli/console_view.h"
#include "tasks/edid/edid_logic.h"

namespace ziv::cli {

int runEdid(CommandContext& c) {
    ConsoleTaskView view(c.console);
    EdidWindowLogic logic(c.driver, view, view);
    return runFileAction(c.args, view,
                         FileActions{nullptr, nullptr, [&] { logic.EDID_READClick(); },
                                     [&] { logic.EDID_WRITEClick(); },
                                     [&] {
                                         logic.waitForWorker();
                                         return logic.lastOutcome() == EdidOutcome::Done;
                                     }});
}

}  // namespace ziv::cli
