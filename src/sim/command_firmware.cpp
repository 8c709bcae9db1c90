#include "sim/command_firmware.h"

namespace ziv::sim {

CommandFirmware::CommandFirmware(std::vector<std::uint8_t> identityAnswer)
    : FirmwarePersonality(std::move(identityAnswer)) {
    for (std::uint8_t signal : {kSuccessSignal, kFailureSignal}) {
        addCommand(signal, [signal](SimZiv& ziv) -> std::unique_ptr<FirmwareCommand> {
            const std::uint8_t answer[] = {signal};
            ziv.reply(answer);
            return nullptr;
        });
    }
}

// A command under way takes every byte, the identity request included; the table comes
// before the identity request and '?'.
void CommandFirmware::onByte(SimZiv& ziv, std::uint8_t byte) {
    if (current_) {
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

}  // namespace ziv::sim
