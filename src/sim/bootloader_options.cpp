#include <charconv>

#include "sim/m88_bootloader.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

constexpr std::size_t kLongestGreeting = 32;

bool wholeNumber(const OptionText& option, std::size_t& out, std::string& error) {
    const auto& v = option.value;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (!option.hasValue || ec != std::errc() || p != v.data() + v.size()) {
        error = "option '" + option.key + "' needs a whole number";
        return false;
    }
    return true;
}

}  // namespace

bool parseBootloaderOption(const OptionText& option, ZivSetup& setup, std::string& error) {
    const std::string& key = option.key;
    std::size_t n = 0;
    if (key == "reset") {
        ResetButton button;
        if (option.hasValue && option.value == "never") {
            button.pressed = false;
        } else if (wholeNumber(option, n, error)) {
            button.delay = std::chrono::milliseconds(n);
        } else {
            error = "option 'reset' needs a delay in milliseconds or 'never'";
            return true;
        }
        setup.push_back([button](SimZiv& ziv) { ziv.target<ResetButton>() = button; });
        return true;
    }
    if (key == "noboot") {
        if (option.hasValue)
            error = "option 'noboot' takes no value";
        else
            setup.push_back(
                [](SimZiv& ziv) { ziv.target<BootloaderFaults>().firmwareRefusesBoot = true; });
        return true;
    }
    if (key == "greeting") {
        if (!wholeNumber(option, n, error))
            return true;
        if (n < 1 || n > kLongestGreeting) {
            error = "option 'greeting' needs a length from 1 to 32";
            return true;
        }
        setup.push_back([n](SimZiv& ziv) { ziv.target<BootloaderFaults>().greetingLength = n; });
        return true;
    }
    if (key == "refuse" || key == "stall") {
        if (!wholeNumber(option, n, error))
            return true;
        const bool refuse = key == "refuse";
        setup.push_back([n, refuse](SimZiv& ziv) {
            auto& faults = ziv.target<BootloaderFaults>();
            (refuse ? faults.refuseAt : faults.stallAt) = n;
        });
        return true;
    }
    return false;
}

std::string bootloaderOptionsHelp() {
    return "  reset=MS|never operator presses the ZIV's reset button MS ms after the PC starts\n"
           "                 probing for the bootloader (default 1000), or never\n"
           "  noboot         the firmware does not agree to '?' and hangs until reset\n"
           "  greeting=N     the M88 bootloader greets with N bytes ending in 0x11 (default 12)\n"
           "  refuse=K       the bootloader refuses record (M88) or block (M328) K, from 0\n"
           "  stall=K        the bootloader stops answering at record or block K, from 0\n"
           "  identity=M328_EPM240_v18 (any text with M328_EPM240) makes a version-3 ZIV\n";
}

}  // namespace ziv::sim
