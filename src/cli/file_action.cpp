#include "cli/console_view.h"

namespace ziv::cli {

int runFileAction(const std::vector<std::string>& args, ConsoleTaskView& view,
                  const FileActions& actions) {
    if (args.empty())
        return kExitUsage;
    const std::string& action = args[0];
    const bool check = action == "check" && actions.check && args.size() == 1;
    if (!check && ((action != "read" && action != "write") || args.size() != 2))
        return kExitUsage;
    if (actions.prepare && !actions.prepare())
        return kExitFailed;
    if (check)
        return actions.check() ? kExitOk : kExitFailed;
    view.file = args[1];
    if (action == "read")
        actions.read();
    else
        actions.write();
    return actions.succeeded() ? kExitOk : kExitFailed;
}

}  // namespace ziv::cli
