#pragma once
// The success and failure signals every task of the ENE firmware ends with.

#include "sim/ene_firmware.h"

namespace ziv::sim {

void addSignalCommands(EneFirmware& firmware);

}  // namespace ziv::sim
