#include "sim/firmware.h"

#include "link/programmer_link.h"
#include "sim/ene_firmware.h"

namespace ziv::sim {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

FirmwarePersonality::FirmwarePersonality(std::vector<std::uint8_t> identityAnswer)
    : identity_(std::move(identityAnswer)) {}

std::string FirmwarePersonality::name() const {
    return "firmware " + ziv::identityFromBytes(identity_);
}

void FirmwarePersonality::onByte(SimZiv& ziv, std::uint8_t byte) {
    if (byte == link_settings::kIdentityRequest)
        answerIdentity(ziv);
    else
        onCommandByte(ziv, byte);
}

void FirmwarePersonality::onCommandByte(SimZiv&, std::uint8_t) {}

void FirmwarePersonality::answerIdentity(SimZiv& ziv) { ziv.reply(identity_); }

std::unique_ptr<Personality> makeFirmware(const std::vector<std::uint8_t>& identityAnswer) {
    const std::string identity = ziv::identityFromBytes(identityAnswer);
    if (identityContains(identity, kDefaultIdentity)) return std::make_unique<EneFirmware>(identityAnswer);
    return std::make_unique<FirmwarePersonality>(identityAnswer);
}

std::unique_ptr<Personality> makeFirmware(const std::string& identityAnswer) {
    return makeFirmware(bytesOf(identityAnswer));
}

}  // namespace ziv::sim
