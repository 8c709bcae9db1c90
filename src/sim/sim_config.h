#pragma once
// Builds a simulated machine from a short option text, the same for ZIV_DRIVER=sim (through
// ZIV_SIM), the command-line tool and ziv-sim. Options are separated by ',' or ';':
//   devices=N      FTDI devices on the machine (default 1; 0 = none)
//   ziv=I          index of the ZIV among them (default 0); the others answer nothing
//   identity=TEXT  the firmware identity the ZIV answers (default ENE_EDID_KB);
//                  \r, \n and \xNN escapes give control bytes
//   listfail       the device list cannot be obtained
//   noopen=I       device I refuses to open
//   silent         the ZIV answers nothing until its reset button starts the bootloader
//   junk           the ZIV answers 40 bytes with control characters
// and the options of each simulated target (target_options.h), all rows of one kit
// (option_kit.h).

#include <memory>
#include <string>

#include "sim/option_kit.h"
#include "sim/sim_driver.h"

namespace ziv::sim {

struct SimSetup {
    std::shared_ptr<SimDriver> driver;
    std::shared_ptr<SimZiv> ziv;  // null when the machine has no ZIV
};

// False (with `error` set) on an unknown or malformed option; nothing is built then.
bool buildSimulation(const std::string& options, SimSetup& setup, std::string& error);

std::string unescapeIdentity(const std::string& text);

// The options by group, in the order keys are looked up and the help lists them.
struct OptionGroup {
    const char* heading;  // empty: the rows follow the group before
    const OptionRows& (*rows)();
};
std::span<const OptionGroup> optionGroups();

// The help text listing every option and the firmwares by identity.
std::string simOptionsHelp();

}  // namespace ziv::sim
