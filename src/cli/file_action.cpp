/*
 * Runs a family's check, read or write: prepare comes first, check returns at once, and read or
 * write set the view's file before succeeded waits for the outcome.
 */
#include "cli/console_view.h"

namespace ziv::cli {

int runFileAction(const Arguments& args, ConsoleTaskView& view, const FileActions& actions) {
    if (actions.prepare && !actions.prepare())
        return kExitFailed;
    const std::string_view action = args.action->name;
    if (action == "check")
        return actions.check() ? kExitOk : kExitFailed;
    view.file = args.operands.at(0);
    if (action == "read")
        actions.read();
    else
        actions.write();
    return actions.succeeded() ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
