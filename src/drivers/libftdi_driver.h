#pragma once
// Backend straight to the USB device through libftdi1.

#include <memory>

#include "link/ftdi_driver.h"

namespace ziv {

std::unique_ptr<FtdiDriver> makeLibftdiDriver();

}  // namespace ziv
