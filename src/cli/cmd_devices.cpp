#include "cli/console_view.h"
#include "link/identify.h"
#include "tasks/testconnect/testconnect_logic.h"

namespace ziv::cli {

namespace {
class ConsoleMessages final : public LinkMessages {
public:
    explicit ConsoleMessages(Console& console) : console_(console) {}
    void addLine(const std::string& line) override { console_.line(line); }
    // The identity is printed once, alone on its line, when the open succeeded.
    void identityLine(const std::string&) override {}

private:
    Console& console_;
};
}  // namespace

int runDevices(CommandContext& c) {
    if (!c.args.empty())
        return kExitUsage;
    ConsoleTaskView view(c.console);
    TestingLogic logic(c.driver, view);
    logic.BitBtn1Click();
    return kExitOk;
}

int runIdentify(CommandContext& c) {
    if (!c.args.empty())
        return kExitUsage;
    ProgrammerLink link(*c.driver, link_settings::kMainBufferSize);
    ConsoleMessages messages(c.console);
    // Any answer counts: the identity is what the operator asked for.
    if (!identifyProgrammerAnyAnswer(link, messages))
        return kExitFailed;
    c.console.line(link.FirmwareIdentity);
    link.close();
    return kExitOk;
}

}  // namespace ziv::cli
