#pragma once
// Firmware personalities of the simulated ZIV. Every firmware answers the identity request
// 0x42 with its identity text and '?' by starting the bootloader (m88_bootloader.h); each
// task's firmware adds its own commands on top.

#include <memory>
#include <string>
#include <vector>

#include "sim/sim_ziv.h"

namespace ziv::sim {

inline constexpr char kDefaultIdentity[] = "ENE_EDID_KB";

class FirmwarePersonality : public Personality {
public:
    explicit FirmwarePersonality(std::vector<std::uint8_t> identityAnswer);
    std::string name() const override;
    void onByte(SimZiv& ziv, std::uint8_t byte) override;

protected:
    // Bytes other than the identity request, when no command of the firmware is under way.
    virtual void onCommandByte(SimZiv& ziv, std::uint8_t byte);
    void answerIdentity(SimZiv& ziv);
    const std::vector<std::uint8_t>& identityAnswer() const { return identity_; }

private:
    std::vector<std::uint8_t> identity_;
};

// A microcontroller that answers nothing at all (a ZIV waiting in its bootloader, or an
// FTDI cable with nothing behind it).
class SilentPersonality final : public Personality {
public:
    std::string name() const override { return "silent"; }
    void onByte(SimZiv&, std::uint8_t) override {}
};

// The firmware whose identity answer is `identityAnswer`: the task firmwares are chosen by
// the word their identity contains ("M328_EPM240" marks a version-3 board); anything else
// only answers the identity request and '?'.
std::unique_ptr<Personality> makeFirmware(const std::vector<std::uint8_t>& identityAnswer);
std::unique_ptr<Personality> makeFirmware(const std::string& identityAnswer);

std::vector<std::uint8_t> bytesOf(const std::string& text);

}  // namespace ziv::sim
