#pragma once
// The "ENE_EDID_KB" firmware: the KB90xx flash, the EDID EEPROM and the keyboard matrix
// behind one command set. A command that takes more bytes than its first one keeps
// receiving them until it says it is done.

#include <functional>
#include <map>
#include <memory>

#include "sim/firmware.h"

namespace ziv::sim {

class EneCommand {
public:
    virtual ~EneCommand() = default;
    // Each byte after the command byte; true once the command is complete.
    virtual bool onByte(SimZiv& ziv, std::uint8_t byte) = 0;
};

class EneFirmware final : public FirmwarePersonality {
public:
    // Starts a command on its first byte; returns null when the command is complete at once.
    using CommandStart = std::function<std::unique_ptr<EneCommand>(SimZiv&)>;

    explicit EneFirmware(std::vector<std::uint8_t> identityAnswer);
    void onByte(SimZiv& ziv, std::uint8_t byte) override;
    void addCommand(std::uint8_t first, CommandStart start) { commands_[first] = std::move(start); }

private:
    std::map<std::uint8_t, CommandStart> commands_;
    std::unique_ptr<EneCommand> current_;
};

// Each target of the ENE firmware adds its commands.
void addKb90Commands(EneFirmware& firmware);
void addEdidCommands(EneFirmware& firmware);
void addKeyboardCommands(EneFirmware& firmware);

}  // namespace ziv::sim
