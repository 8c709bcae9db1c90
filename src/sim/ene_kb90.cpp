#include "sim/ene_firmware.h"

namespace ziv::sim {

void addKb90Commands(EneFirmware&) {}

}  // namespace ziv::sim
