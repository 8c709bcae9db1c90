#pragma once
// The "ITE2" firmware and the ITE controller behind it: the settings mode with its pin
// acknowledgements, the external board's detection and power, the controller's registers
// with the flash behind registers 05 and 08, the block stream, the chunk writes, and the
// 8580's batch commands. Lives in the ZIV's typed target storage, so tests and the
// simulator options set it up before or between connections.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/command_firmware.h"
#include "sim/sim_flash.h"

namespace ziv::sim {

inline constexpr char kIteIdentity[] = "ITE2";

struct IteChip {
    static constexpr std::uint32_t kBlockSize = 256;

    // ---- what the chip is ----
    std::uint16_t id = 0x8386;
    std::uint8_t revision = 0x02;
    SimFlash flash{demoFlashPattern(192 * 1024, kBlockSize), kBlockSize};

    // ---- faults ----
    bool presenceSilent = false;                   // no answer to "T"
    std::optional<std::uint32_t> busyAtIdAddress;  // the k-th "A" of 00, 01, 02 answers 'e'
    std::optional<std::uint32_t> refuseWriteAt;   // the k-th register address after "T" answers 'e'
    std::optional<std::uint32_t> badStatusBlock;  // 1 KB erase block k reports status F8h
    std::optional<std::uint32_t> busyBlock;       // 1 KB erase block k stays busy
    std::optional<std::uint32_t> refuseChunk;     // the k-th 128-byte chunk answers 'e'
    bool eraseNeverEnds8580 = false;
    bool notBlank8580 = false;  // a byte 00h stays at address 0 after the 8580 erase
    std::optional<std::uint32_t> refuseBatchAtBlock;  // sub-command 3 refused at block k
    std::optional<std::uint32_t> refusePinAt;         // the k-th pin command is refused

    // ---- what the ZIV kept ----
    std::map<std::string, std::uint8_t> pins;  // the last settings: "IN", "DS", ..., "d7"
    bool settingsComplete = false;
    bool powered = false;

    // ---- the controller's state between commands ----
    std::uint8_t address = 0;
    std::uint32_t addressesSincePresence = 0;
    std::uint32_t idAddresses = 0;
    bool csLow = false;
    std::vector<std::uint8_t> spi;  // bytes of the open flash command
    bool writeEnabled = false;
    std::uint32_t readPointer = 0;
    FlashPass pass = FlashPass::Read;  // reads after a write are its verify
    std::uint32_t eraseBlockCount = 0;
    std::uint32_t chunkPointer = 0;
    std::uint32_t chunkCount = 0;
    std::uint32_t writeAddress8580 = 0;
    std::vector<std::uint8_t> register8580;  // the 8580 erase preamble's data writes
    bool erase8580Started = false;
};

// The board's answer to '3' comes from ZentabBoard (sim/zentab_board.h).
class IteFirmware final : public CommandFirmware {
public:
    explicit IteFirmware(std::vector<std::uint8_t> identityAnswer);
};

// The chip of each known ID, its flash erased apart from a demo pattern.
void setIteChip(IteChip& chip, std::uint16_t id);

}  // namespace ziv::sim
