/*
 * Dispatches each byte the simulated ZIV receives. A command under way takes the byte until it
 * reports done; otherwise a table keyed by first byte starts a command, and any other byte goes to
 * the base personality. Collect gathers a fixed count of bytes and then runs its handler.
 */
#include "sim/command_firmware.h"

namespace ziv::sim {

CommandFirmware::CommandFirmware(std::vector<std::uint8_t> identityAnswer)
    : FirmwarePersonality(std::move(identityAnswer)) {
    // Each signal answers with its own byte and finishes at once.
    for (std::uint8_t signal : {kSuccessSignal, kFailureSignal}) {
        addCommand(signal, [signal](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
            replyByte(ziv, signal);
            return nullptr;
        });
    }
}

// A command under way takes every byte, the identity request included; the table comes
// before the identity request and '?'.
void CommandFirmware::onByte(SimZiv& ziv, std::uint8_t byte) {
    if (current_) {
        // Clearing it lets the next byte be dispatched afresh.
        if (current_->onByte(ziv, byte))
            current_.reset();
        return;
    }
    auto it = commands_.find(byte);
    if (it != commands_.end()) {
        current_ = it->second(ziv);
        return;
    }
    FirmwarePersonality::onByte(ziv, byte);
}

bool Collect::onByte(SimZiv& ziv, std::uint8_t byte) {
    bytes_.push_back(byte);
    if (bytes_.size() < length_)
        return false;
    done_(ziv, bytes_);
    return true;
}

CommandFirmware::CommandStart collecting(std::size_t length, Collect::Done done) {
    return [length, done = std::move(done)](SimZiv&) -> std::unique_ptr<FirmwareCommand> {
        // A fresh Collect per start, so no bytes carry over between commands.
        return std::make_unique<Collect>(length, done);
    };
}

void replyByte(SimZiv& ziv, std::uint8_t byte, std::chrono::microseconds delay) {
    const std::uint8_t answer[] = {byte};
    ziv.reply(answer, delay);
}

bool goesSilent(SimZiv& ziv, const SimFlash& flash, FlashPass pass, std::uint32_t block) {
    if (flash.fault(pass, block) != BlockFault::Silent)
        return false;
    ziv.switchPersonality(std::make_unique<SilentPersonality>());
    return true;
}

}  // namespace ziv::sim
