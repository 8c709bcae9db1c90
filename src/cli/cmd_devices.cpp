#include "cli/console_view.h"
#include "link/identify.h"

namespace ziv::cli {

namespace {
// The link's lines go to standard output, the system's reasons to standard error.
class ConsoleMessages : public LinkMessages {
public:
    explicit ConsoleMessages(Console& console) : console_(console) {}
    void addLine(const std::string& line) override { console_.line(line); }
    void systemReason(const std::string& text) override { console_.reason(text); }

private:
    Console& console_;
};

// The identity is printed once, alone on its line, when the open succeeded.
class IdentifyMessages final : public ConsoleMessages {
public:
    using ConsoleMessages::ConsoleMessages;
    void identityLine(const std::string&) override {}
};

// The identity answer is the largest read the port test makes.
constexpr std::size_t kPortTestBufferSize = 64;
}  // namespace

int runDevices(CommandContext& c) {
    ProgrammerLink link(*c.driver, kPortTestBufferSize);
    ConsoleMessages messages(c.console);
    // The port test window's listing; a script learns from the status whether any port
    // opened and answered.
    return runPortTest(link, messages) > 0 ? kExitOk : kExitFailed;
}

int runIdentify(CommandContext& c) {
    ProgrammerLink link(*c.driver, link_settings::kMainBufferSize);
    IdentifyMessages messages(c.console);
    // Any answer counts: the identity is what the operator asked for.
    if (!identifyProgrammerAnyAnswer(link, messages))
        return kExitFailed;
    c.console.answer(link.FirmwareIdentity);
    link.close();
    return kExitOk;
}

}  // namespace ziv::cli
