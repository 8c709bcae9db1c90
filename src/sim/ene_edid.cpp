#include "sim/ene_firmware.h"

namespace ziv::sim {

void addEdidCommands(EneFirmware&) {}

}  // namespace ziv::sim
