#include "sim/ene_firmware.h"

namespace ziv::sim {

EneFirmware::EneFirmware(std::vector<std::uint8_t> identityAnswer)
    : CommandFirmware(std::move(identityAnswer)) {
    addKb90Commands(*this);
    addEdidCommands(*this);
    // Last: the keyboard's beep replaces the plain 'I' answer with the buzzer's timing.
    addKeyboardCommands(*this);
}

}  // namespace ziv::sim
