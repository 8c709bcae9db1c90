#include "sim/firmware.h"

#include "link/programmer_link.h"
#include "sim/ene_firmware.h"
#include "sim/m328_bootloader.h"
#include "sim/m88_bootloader.h"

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
    else if (byte == kEnterBootloader)
        enterM88Bootloader(ziv, identity_);
    else
        onCommandByte(ziv, byte);
}

void FirmwarePersonality::onCommandByte(SimZiv&, std::uint8_t) {}

void FirmwarePersonality::answerIdentity(SimZiv& ziv) {
    ziv.reply(identity_);
}

std::unique_ptr<Personality> makeFirmware(const std::vector<std::uint8_t>& identityAnswer) {
    const std::string identity = ziv::identityFromBytes(identityAnswer);
    if (identityContains(identity, kDefaultIdentity))
        return std::make_unique<EneFirmware>(identityAnswer);
    if (identityContains(identity, kVersion3IdentityWord))
        return std::make_unique<M328Firmware>(identityAnswer);
    return std::make_unique<FirmwarePersonality>(identityAnswer);
}

std::unique_ptr<Personality> makeFirmware(const std::string& identityAnswer) {
    return makeFirmware(bytesOf(identityAnswer));
}

}  // namespace ziv::sim
