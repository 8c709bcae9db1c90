#pragma once
// Picks the FtdiDriver backend from a ZIV_DRIVER text:
//   sim                  the simulated ZIV (options from ZIV_SIM, see sim_config.h)
//   serial               USB serial ports with FTDI vendor id 0403h (the default)
//   serial:PATH[,PATH…]  exactly these ports, e.g. a pseudo-terminal served by ziv-sim
//   libftdi              libftdi1, straight to the USB device

#include <memory>
#include <string>

#include "link/ftdi_driver.h"

namespace ziv {

inline constexpr char kDriverEnv[] = "ZIV_DRIVER";
inline constexpr char kSimOptionsEnv[] = "ZIV_SIM";
inline constexpr char kDefaultDriver[] = "serial";

// Null with `error` set when the text or the simulator options are not understood.
std::shared_ptr<FtdiDriver> makeDriver(const std::string& choice, const std::string& simOptions,
                                       std::string& error);

// The choice from the environment (ZIV_DRIVER, ZIV_SIM), `override` first when non-empty.
std::shared_ptr<FtdiDriver> makeDriverFromEnvironment(const std::string& override,
                                                      std::string& error);

}  // namespace ziv
