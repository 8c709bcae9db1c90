/*
 * Builds the simulator's command-line options for the bootloader's faults and the operator's reset
 * press. Each row turns its text into a change applied to the SimPlan's target state through
 * onTarget. The table is built on first use and returned by reference.
 */
#include "sim/m88_bootloader.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

// Upper end of the greeting option's range, which starts at 1.
constexpr std::uint32_t kLongestGreeting = 32;
constexpr char kNeverPressed[] = "never";
// An operator who has not pressed the button within a minute is not going to.
constexpr std::uint32_t kLatestPressMs = 60'000;
// More records than an image of the ZIV's flash has, even one byte to a record.
constexpr std::uint32_t kLastRecord = 65'535;

// Narrows onTarget to BootloaderFaults for the rows below.
template <class Change>
auto onFaults(Change change) {
    return onTarget<BootloaderFaults>(change);
}

// Accepts "never" or 0 to 60000. For example, "2500" sets a 2500 ms delay, while no value, other
// text or "60001" returns false without touching the plan.
bool readReset(const OptionText& o, SimPlan& plan, std::string&) {
    ResetButton button;
    std::uint32_t ms = 0;
    if (o.hasValue && o.value == kNeverPressed)
        button.pressed = false;
    else if (o.hasValue && parseNumber(o.value, ms) && ms <= kLatestPressMs)
        button.delay = std::chrono::milliseconds(ms);
    else
        return false;
    // Replaces the whole ResetButton, so a later reset option overrides an earlier one.
    onTarget<ResetButton>([button](ResetButton& b) { b = button; })(plan);
    return true;
}

}  // namespace

const OptionRows& bootloaderOptions() {
    static const OptionRows rows = {
        valueOption(
            "reset", "MS|never",
            "operator presses the ZIV's reset button MS ms after the PC starts\nprobing "
            "for the bootloader (default 1000), or never",
            "a delay in milliseconds from 0 to " + std::to_string(kLatestPressMs) + " or 'never'",
            readReset),
        flagOption("noboot", "the firmware does not agree to '?' and hangs until reset",
                   onFaults([](BootloaderFaults& f) { f.firmwareRefusesBoot = true; })),
        numberOption("greeting", "N",
                     "the M88 bootloader greets with N bytes ending in 0x11 (default 12)",
                     {"a length", 1, kLongestGreeting},
                     onFaults([](BootloaderFaults& f, std::uint32_t n) { f.greetingLength = n; })),
        numberOption("refuse", "K", "the bootloader refuses record (M88) or block (M328) K, from 0",
                     {"a whole number", 0, kLastRecord},
                     onFaults([](BootloaderFaults& f, std::uint32_t k) { f.refuseAt = k; })),
        numberOption("stall", "K", "the bootloader stops answering at record or block K, from 0",
                     {"a whole number", 0, kLastRecord},
                     onFaults([](BootloaderFaults& f, std::uint32_t k) { f.stallAt = k; })),
    };
    return rows;
}

}  // namespace ziv::sim
