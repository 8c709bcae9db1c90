#pragma once
// The simulated KB90xx controller behind the ENE firmware. It lives in the ZIV's typed
// target storage (SimZiv::withTarget), so tests and the simulator options set it up
// before or between connections; the ZENTAB board the KB90xx window uses beside it is in
// zentab_board.h.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/sim_flash.h"
#include "sim/zentab_board.h"

namespace ziv::sim {

// The pattern a fresh simulated KB90xx flash holds.
std::vector<std::uint8_t> kb90DemoFlash();

struct Kb90Chip {
    static constexpr std::uint32_t kBlockSize = 256;
    static constexpr std::uint32_t kBlockCount = 512;
    static constexpr std::uint32_t kFlashSize = kBlockSize * kBlockCount;

    // false: no controller on the leads; the debug check answers 0xFF.
    bool present = true;
    std::uint8_t debugVersion = 0x0C;
    // Its faults: status 0x65 instead of a good block (lostAt), the ZIV's microcontroller
    // stops answering anything (silentFrom), a cell that reads back flipped (badByteAt),
    // and the time per block read or written before the answer starts.
    SimFlash flash{kb90DemoFlash(), kBlockSize};

    // ---- kept by the ZIV between commands ----
    std::uint32_t block = 0;  // the block the next 'R', 'N' or 'W' works on
    std::optional<FlashPass> pass;
    bool lastPassWasWrite = false;
};

}  // namespace ziv::sim
