/*
 * Simulates a version-3 ZIV: its command firmware, which drives the MEC16 through the CPLD and
 * watches for the reset button, and the M328 bootloader it hands over to. The firmware passes each
 * write to ordinary command handling until ResetWatch reports the press. Then a new bootloader
 * takes that same write and replaces the firmware. The bootloader gathers 128-byte blocks into
 * M328Flash, and on 'X' it starts the firmware whose identity those blocks hold.
 */
#include "sim/m328_bootloader.h"

#include "sim/image_identity.h"
#include "sim/mec16_target.h"

namespace ziv::sim {

M328Firmware::M328Firmware(std::vector<std::uint8_t> identityAnswer)
    : CommandFirmware(std::move(identityAnswer)), watch_(kM328WakeProbe) {
    // true selects the CPLD generation, so the 'M', 'J' and 'S' prefixes are added as well.
    addMecCommands(*this, true);
    // The version-3 board has no '?' boot entry: only its reset button starts the bootloader.
    // As a command it is ignored between commands and stays data inside one.
    addCommand(kEnterBootloader,
               [](SimZiv&) -> std::unique_ptr<FirmwareCommand> { return nullptr; });
}

void M328Firmware::onBytes(SimZiv& ziv, std::span<const std::uint8_t> bytes) {
    if (!watch_.pressed(ziv, bytes)) {
        FirmwarePersonality::onBytes(ziv, bytes);
        return;
    }
    // The write that revealed the press becomes the bootloader's first input, so a wake probe in
    // that write is answered.
    auto bootloader = std::make_unique<M328Bootloader>();
    bootloader->onBytes(ziv, bytes);
    ziv.switchPersonality(std::move(bootloader));
}

void M328Bootloader::onByte(SimZiv& ziv, std::uint8_t byte) {
    if (stalled_)
        return;
    // Inside a block every byte is data, even '+', 'W' or 'X'.
    if (inBlock_) {
        block_.push_back(byte);
        if (block_.size() == kM328BlockSize)
            endOfBlock(ziv);
        return;
    }
    const BootloaderFaults& faults = ziv.targetLocked<BootloaderFaults>();
    switch (byte) {
        // A wake probe restarts the update: the collected flash is emptied and block numbering
        // starts again from 0.
        case kM328WakeProbe:
            ziv.targetLocked<M328Flash>().bytes.clear();
            blockIndex_ = 0;
            ziv.reply(std::string_view(kM328Greeting));
            break;
        case kM328WriteBlock:
            // The stall hits before the go-ahead, so the 'W' for block stallAt gets no answer and
            // all later bytes are dropped.
            if (faults.stallAt == blockIndex_) {
                stalled_ = true;
                return;
            }
            inBlock_ = true;
            block_.clear();
            ziv.reply(std::span(&kM328GoAhead, 1));
            break;
        case kM328End: {
            // If the written bytes hold no identity, 'X' does nothing and the bootloader stays.
            const auto identity = findImageIdentity(ziv.targetLocked<M328Flash>().bytes);
            if (identity)
                ziv.switchPersonality(makeFirmware(*identity));
            break;
        }
        default:
            break;
    }
}

void M328Bootloader::endOfBlock(SimZiv& ziv) {
    inBlock_ = false;
    // The index advances even for a refused block. A refused block is not stored, so the flash
    // comes out shorter.
    const std::size_t index = blockIndex_++;
    if (ziv.targetLocked<BootloaderFaults>().refuseAt == index) {
        ziv.reply(std::span(&kM328BlockRefused, 1));
        return;
    }
    auto& flash = ziv.targetLocked<M328Flash>().bytes;
    flash.insert(flash.end(), block_.begin(), block_.end());
    ziv.reply(std::span(&kM328BlockAccepted, 1));
}

}  // namespace ziv::sim
