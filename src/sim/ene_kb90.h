#pragma once
// The simulated KB90xx controller behind the ENE firmware, and the ZENTAB board. Both live
// in the ZIV's typed target storage (SimZiv::target<T>()), so tests and the simulator
// options set them up before or between connections.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace ziv::sim {

enum class Kb90PassKind { Read, Write, Verify };

// A fault at the k-th block (counting from 1) of every pass of its kind.
struct Kb90BlockFault {
    Kb90PassKind pass = Kb90PassKind::Read;
    std::uint32_t block = 1;
    bool operator==(const Kb90BlockFault&) const = default;
};

struct Kb90Chip {
    static constexpr std::uint32_t kBlockSize = 256;
    static constexpr std::uint32_t kBlockCount = 512;
    static constexpr std::uint32_t kFlashSize = kBlockSize * kBlockCount;

    Kb90Chip();

    // false: no controller on the leads; the debug check answers 0xFF.
    bool present = true;
    std::uint8_t debugVersion = 0x0C;
    std::vector<std::uint8_t> flash;
    // Status 0x65 instead of a good block.
    std::optional<Kb90BlockFault> lostAt;
    // The ZIV's microcontroller stops answering anything at this block.
    std::optional<Kb90BlockFault> silentFrom;
    // A flash cell that keeps a wrong value: whatever is written there reads back flipped.
    std::optional<std::uint32_t> badByteAt;
    // Time the ZIV takes on the target per block, before its answer starts.
    std::chrono::microseconds readBlockTime{0};
    std::chrono::microseconds writeBlockTime{0};

    // ---- kept by the ZIV between commands ----
    std::uint32_t block = 0;  // the block the next 'R', 'N' or 'W' works on
    std::optional<Kb90PassKind> pass;
    bool lastPassWasWrite = false;
};

// The ZENTAB board's answer to its query: bit 6 of the first byte clear means (1-2), bit 1
// of the second byte clear means (31-32).
struct ZentabBoard {
    enum class Answer { Orientation12, Orientation3132, Absent, BothClear };
    Answer answer = Answer::Orientation12;
    bool powered = false;               // after 'V1', until 'V0'
    std::optional<bool> orientation12;  // last orientation command received
};

// The pattern a fresh simulated flash holds (distinct bytes per block and offset).
std::vector<std::uint8_t> kb90DemoFlash();

}  // namespace ziv::sim
