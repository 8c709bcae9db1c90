/*
 * Turns a driver choice text into an FtdiDriver backend. makeDriverFromEnvironment settles the
 * text: the override comes first, then the ZIV_DRIVER variable, then the default. It hands that
 * text, with the ZIV_SIM text, to makeDriver, which matches it against the known forms; a failure
 * returns null with a message in `error`.
 */
#include "drivers/driver_select.h"

#include <cstdlib>
#include <vector>

#include "drivers/libftdi_driver.h"
#include "drivers/serial_driver.h"
#include "sim/sim_config.h"

namespace ziv {

namespace {
// Splits a comma-separated list and drops the empty pieces. For example, "a,,b," gives {"a","b"},
// and "" gives nothing, so a caller can test the result for emptiness.
std::vector<std::string> splitPaths(const std::string& text) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const auto part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty())
            paths.push_back(part);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return paths;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

std::shared_ptr<FtdiDriver> makeDriver(const std::string& choice, const std::string& simOptions,
                                       std::string& error) {
    if (choice == "sim") {
        sim::SimSetup setup;
        if (!sim::buildSimulation(simOptions, setup, error))
            return nullptr;
        return setup.driver;
    }
    if (choice == "serial")
        return makeSerialDriver();
    // This is a prefix test, and 7 is the length of "serial:". So "serial:/dev/ttyA,/dev/ttyB"
    // yields two paths, while a bare "serial:" is refused below.
    if (choice.rfind("serial:", 0) == 0) {
        auto paths = splitPaths(choice.substr(7));
        if (paths.empty()) {
            error = "serial: needs at least one port path";
            return nullptr;
        }
        return makeSerialDriver(std::move(paths));
    }
    if (choice == "libftdi")
        return makeLibftdiDriver();
    error = "unknown driver '" + choice + "' (use sim, serial, serial:PATH[,PATH...] or libftdi)";
    return nullptr;
}

std::shared_ptr<FtdiDriver> makeDriverFromEnvironment(const std::string& override,
                                                      std::string& error) {
    std::string choice = override.empty() ? env(kDriverEnv) : override;
    if (choice.empty())
        choice = kDefaultDriver;
    // ZIV_SIM is read whatever the choice is, but makeDriver uses it only for sim.
    return makeDriver(choice, env(kSimOptionsEnv), error);
}

}  // namespace ziv
