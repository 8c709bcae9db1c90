#include "sim/ene_firmware.h"

namespace ziv::sim {

void addKeyboardCommands(EneFirmware&) {}

}  // namespace ziv::sim
