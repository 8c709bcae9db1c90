#pragma once
// The simulated NPCE288N/388N behind the "NPCE" firmware: its SPI flash and what the
// firmware keeps between commands. It lives in the ZIV's typed target storage
// (SimZiv::withTarget), so tests and the simulator options set it up before or between
// connections; the ZENTAB board beside it is in zentab_board.h.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/sim_flash.h"

namespace ziv::sim {

class Personality;
std::unique_ptr<Personality> makeNpceFirmware(std::vector<std::uint8_t> identityAnswer);

// The pattern a fresh simulated NPCE flash holds.
std::vector<std::uint8_t> npceDemoFlash();

struct NpceChip {
    static constexpr std::uint32_t kFlashSize = 131072;
    static constexpr std::uint32_t kReadBlockSize = 512;
    static constexpr std::uint32_t kReadBlockCount = kFlashSize / kReadBlockSize;
    static constexpr std::uint32_t kPageSize = 256;
    static constexpr std::uint32_t kPageCount = kFlashSize / kPageSize;

    // The SPI flash's JEDEC identifier and the fourth byte the ZIV adds to it.
    std::array<std::uint8_t, 4> id{0xEF, 0x40, 0x12, 0x00};
    // Faults: lostAt on a write pass is a page whose status is 0 (on a read or verify pass,
    // nothing: the reads carry no status); silentFrom stops the ZIV at the k-th block of a
    // pass (erase and blank check have one); badByteAt keeps a wrong cell; staysDirty
    // makes the erase change nothing (the blank check then fails).
    SimFlash flash{npceDemoFlash(), kPageSize};
    // The erase answers 0 and changes nothing.
    bool eraseFails = false;
    // The ready byte at this page of a write pass (1 = first), instead of '*'.
    std::optional<std::uint32_t> notReadyAt;
    std::uint8_t notReadyByte = '?';
    // The first byte of the end-of-read answer; the ZIV says 1 when the pass went well.
    std::uint8_t endOfReadStatus = 1;

    // ---- kept by the ZIV between commands ----
    std::uint32_t readBlock = 0;  // the 512-byte block the next 'r' sends
    std::uint32_t page = 0;       // the page the next 'w' programs
    bool lastPassWasWrite = false;
};

}  // namespace ziv::sim
