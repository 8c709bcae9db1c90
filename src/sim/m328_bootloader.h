#pragma once
// A version-3 ZIV (M328 beside the EPM240 CPLD): its firmware, which leaves for the
// bootloader only through the reset button, and its bootloader's block protocol at
// 921600 baud: '+' wakes it (greeting with 'V' and 'S' at bytes 0 and 2), 'W' asks to write
// a block ('G'), 128 bytes follow ('+'), and 'X' ends the update and runs the new firmware.

#include <cstdint>
#include <vector>

#include "sim/command_firmware.h"
#include "sim/firmware.h"
#include "sim/m88_bootloader.h"

namespace ziv::sim {

inline constexpr std::size_t kM328BlockSize = 128;
inline constexpr std::uint8_t kM328WakeProbe = '+';
inline constexpr std::uint8_t kM328WriteBlock = 'W';
inline constexpr std::uint8_t kM328GoAhead = 'G';
inline constexpr std::uint8_t kM328BlockAccepted = '+';
inline constexpr std::uint8_t kM328BlockRefused = '-';
inline constexpr std::uint8_t kM328End = 'X';
inline constexpr char kM328Greeting[] = "V2SM328";
inline constexpr char kVersion3IdentityWord[] = "M328_EPM240";

// The blocks written since the bootloader last greeted, byte 0 first.
struct M328Flash {
    std::vector<std::uint8_t> bytes;
};

// Its firmware drives the MEC16xx through the CPLD (mec16_target.h).
class M328Firmware final : public CommandFirmware {
public:
    explicit M328Firmware(std::vector<std::uint8_t> identityAnswer);
    void onBytes(SimZiv& ziv, std::span<const std::uint8_t> bytes) override;

private:
    ResetWatch watch_;
};

class M328Bootloader final : public Personality {
public:
    std::string name() const override { return "M328 bootloader"; }
    void onByte(SimZiv& ziv, std::uint8_t byte) override;

private:
    void endOfBlock(SimZiv& ziv);

    bool stalled_ = false;
    bool inBlock_ = false;
    std::size_t blockIndex_ = 0;
    std::vector<std::uint8_t> block_;
};

}  // namespace ziv::sim
