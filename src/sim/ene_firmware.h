#pragma once
// The "ENE_EDID_KB" firmware: the KB90xx flash with the ZENTAB board, the EDID EEPROM and
// the keyboard matrix behind one command set.

#include "sim/command_firmware.h"

namespace ziv::sim {

class EneFirmware final : public CommandFirmware {
public:
    explicit EneFirmware(std::vector<std::uint8_t> identityAnswer);
};

// Each target of the ENE firmware adds its commands.
void addKb90Commands(CommandFirmware& firmware);
void addEdidCommands(CommandFirmware& firmware);
void addKeyboardCommands(CommandFirmware& firmware);

}  // namespace ziv::sim
