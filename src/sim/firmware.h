#pragma once
// Firmware personalities of the simulated ZIV. Every firmware answers the identity request
// 0x42 with its identity text and '?' by starting the bootloader (m88_bootloader.h); each
// task's firmware adds its own commands on top.

#include <memory>
#include <span>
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

// The firmwares by identity: the first row whose word the identity answer contains runs
// (so "M328_EPM240" must come before a plain "EPM240"); with none, the firmware only answers
// the identity request and '?'. A firmware family adds one row.
struct FirmwareRow {
    const char* identityWord;
    std::unique_ptr<Personality> (*make)(std::vector<std::uint8_t> identityAnswer);
    const char* help;  // for the simulator's help: what this firmware simulates
};
std::span<const FirmwareRow> firmwareTable();
const FirmwareRow* firmwareRowFor(const std::string& identity);

std::unique_ptr<Personality> makeFirmware(const std::vector<std::uint8_t>& identityAnswer);
std::unique_ptr<Personality> makeFirmware(const std::string& identityAnswer);

std::vector<std::uint8_t> bytesOf(const std::string& text);

}  // namespace ziv::sim
