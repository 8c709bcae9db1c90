#pragma once
// Backend over the operating system's serial ports (FTDI's ftdi_sio driver on Linux).

#include <memory>
#include <string>
#include <vector>

#include "link/ftdi_driver.h"

namespace ziv {

// With no paths the device list is the USB serial ports of vendor 0403h; otherwise it is
// exactly the given paths (a pseudo-terminal works).
std::unique_ptr<FtdiDriver> makeSerialDriver(std::vector<std::string> paths = {});

}  // namespace ziv
