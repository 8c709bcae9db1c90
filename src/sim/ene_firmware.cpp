#include "sim/ene_firmware.h"

#include "sim/ene_signals.h"

namespace ziv::sim {

EneFirmware::EneFirmware(std::vector<std::uint8_t> identityAnswer)
    : FirmwarePersonality(std::move(identityAnswer)) {
    addSignalCommands(*this);
    addKb90Commands(*this);
    addEdidCommands(*this);
    // Last: the keyboard's beep replaces the plain 'I' answer with the buzzer's timing.
    addKeyboardCommands(*this);
}

void EneFirmware::onByte(SimZiv& ziv, std::uint8_t byte) {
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
