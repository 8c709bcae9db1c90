#pragma once
// The base of every task firmware that speaks in commands (ENE now; NPCE, ITE, MEC and the
// CPLD's next): the identity request and '?' (firmware.h), a table of commands keyed by
// their first byte, and the success and failure signals every task ends with. A command
// that takes more bytes than its first keeps receiving them until it says it is done.

#include <functional>
#include <map>
#include <memory>

#include "sim/firmware.h"

namespace ziv::sim {

// The ZIV sounds its buzzer for these and answers one byte, which the PC does not look at.
inline constexpr std::uint8_t kSuccessSignal = 'I';
inline constexpr std::uint8_t kFailureSignal = 'O';

class FirmwareCommand {
public:
    virtual ~FirmwareCommand() = default;
    // Each byte after the command byte; true once the command is complete.
    virtual bool onByte(SimZiv& ziv, std::uint8_t byte) = 0;
};

class CommandFirmware : public FirmwarePersonality {
public:
    // Starts a command on its first byte; returns null when the command is complete at once.
    using CommandStart = std::function<std::unique_ptr<FirmwareCommand>(SimZiv&)>;

    // Starts with the signal answers in the table.
    explicit CommandFirmware(std::vector<std::uint8_t> identityAnswer);
    void onByte(SimZiv& ziv, std::uint8_t byte) override;
    // A later command with the same first byte replaces the earlier one.
    void addCommand(std::uint8_t first, CommandStart start) { commands_[first] = std::move(start); }

private:
    std::map<std::uint8_t, CommandStart> commands_;
    std::unique_ptr<FirmwareCommand> current_;
};

}  // namespace ziv::sim
