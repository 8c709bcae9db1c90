#pragma once
// The base of every task firmware that speaks in commands (ENE now; NPCE, ITE, MEC and the
// CPLD's next): the identity request and '?' (firmware.h), a table of commands keyed by
// their first byte, and the success and failure signals every task ends with. A command
// that takes more bytes than its first keeps receiving them until it says it is done.
// The helpers below are what the task firmwares share.

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "sim/firmware.h"
#include "sim/sim_flash.h"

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

// A command of a fixed length after its first byte, handled once it is complete.
class Collect final : public FirmwareCommand {
public:
    using Done = std::function<void(SimZiv&, const std::vector<std::uint8_t>&)>;
    Collect(std::size_t length, Done done) : length_(length), done_(std::move(done)) {}
    bool onByte(SimZiv& ziv, std::uint8_t byte) override;

private:
    std::size_t length_;
    Done done_;
    std::vector<std::uint8_t> bytes_;
};

// The start of a command that collects `length` bytes and then runs `done`.
CommandFirmware::CommandStart collecting(std::size_t length, Collect::Done done);

void replyByte(SimZiv& ziv, std::uint8_t byte,
               std::chrono::microseconds delay = std::chrono::microseconds{0});

// True when the ZIV has just gone silent at this block of the pass; nothing is answered from
// then on.
bool goesSilent(SimZiv& ziv, const SimFlash& flash, FlashPass pass, std::uint32_t block);

}  // namespace ziv::sim
