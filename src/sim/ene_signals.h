#pragma once
// The success and failure signals every ENE task sends at the end of an operation: the
// ZIV sounds its buzzer and answers one byte.

#include "sim/ene_firmware.h"

namespace ziv::sim {

void addSignalCommands(EneFirmware& firmware);

}  // namespace ziv::sim
