// ziv-cli: the console view over the same logic as the windows.
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console.h"
#include "drivers/driver_select.h"
#include "sim/sim_config.h"

using namespace ziv::cli;

namespace {

// One row per command group; later tasks add theirs here.
const Command kCommands[] = {
    {"devices",
     "devices                 list every FTDI device with its driver version and identity",
     runDevices},
    {"identify", "identify                print the ZIV's firmware identity", runIdentify},
    {"start", "start TASK              run Start for a task caption, e.g. \"ENE KB90XX\"",
     runStart},
    {"kb90",
     "kb90 [--zentab] check | read FILE | write FILE\n"
     "                          ENE KB90xx: connection check, read the flash into FILE, write\n"
     "                          FILE and verify it; --zentab uses the ZENTAB board\n"
     "  kb90 wiring --entry N --cable PINS [--reverse]\n"
     "                          the wiring instruction for entry N of \"MB connection ENE.txt\"",
     runKb90},
    {"edid",
     "edid read|write FILE    read the panel's EDID EEPROM into FILE, or write FILE into it",
     runEdid},
    {"keyboard",
     "keyboard scan --seconds S [--buzzer-off]\n"
     "                          scan the keyboard matrix for S seconds, printing each\n"
     "                          reported pair (F, S) with its key number",
     runKeyboard},
    {"npce",
     "npce [--zentab] check | read FILE | write FILE\n"
     "                          Nuvoton NPCE over SPI: flash identifier check, read the flash\n"
     "                          into FILE, erase, write FILE and verify it; --zentab uses the\n"
     "                          ZENTAB board",
     runNpce},
};

void printHelp(std::ostream& out) {
    out << "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] COMMAND [ARGS]\n\n"
           "Commands:\n";
    for (const auto& c : kCommands) out << "  " << c.usage << '\n';
    out << "\nTask captions for start:";
    out << " \"Keyboard testing\", \"NUVOTON spi\", \"NUVOTON jtag\", \"ENE KB90XX\",\n"
           "  \"MEC jtag\", \"EDID lcd\", \"ITE\"\n\n"
           "Drivers (--driver, or the ZIV_DRIVER environment variable; default serial):\n"
           "  sim                   the simulated ZIV, set up by --sim or ZIV_SIM\n"
           "  serial                USB serial ports with FTDI vendor id 0403h\n"
           "  serial:PATH[,PATH]    exactly these ports (e.g. the pseudo-terminal of ziv-sim)\n"
           "  libftdi               libftdi1, straight to the USB device\n\n"
        << ziv::sim::simOptionsHelp()
        << "\nExit status: 0 on success, 1 when the operation failed, 2 on a usage error.\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::string driverChoice;
    std::string simOptions;
    bool simOptionsGiven = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp(std::cout);
            return kExitOk;
        }
        if ((arg == "--driver" || arg == "--sim") && i + 1 < argc) {
            (arg == "--driver" ? driverChoice : simOptions) = argv[++i];
            if (arg == "--sim")
                simOptionsGiven = true;
            continue;
        }
        std::cerr << "ziv-cli: unknown or incomplete option '" << arg << "'\n";
        return kExitUsage;
    }
    if (i >= argc) {
        printHelp(std::cerr);
        return kExitUsage;
    }
    const std::string name = argv[i++];
    const Command* command = nullptr;
    for (const auto& c : kCommands)
        if (name == c.name)
            command = &c;
    if (!command) {
        std::cerr << "ziv-cli: unknown command '" << name << "' (see --help)\n";
        return kExitUsage;
    }
    if (simOptionsGiven) {
        if (driverChoice.empty())
            driverChoice = "sim";
        setenv(ziv::kSimOptionsEnv, simOptions.c_str(), 1);
    }
    std::string error;
    auto driver = ziv::makeDriverFromEnvironment(driverChoice, error);
    if (!driver) {
        std::cerr << "ziv-cli: " << error << '\n';
        return kExitUsage;
    }
    Console console(std::cout);
    CommandContext context{driver, std::vector<std::string>(argv + i, argv + argc), console};
    const int status = command->run(context);
    if (status == kExitUsage)
        std::cerr << "Usage: ziv-cli " << command->usage << '\n';
    return status;
}
