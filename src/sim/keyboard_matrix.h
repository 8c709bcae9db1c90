#pragma once
// The laptop keyboard on the ZIV's 32-line connector: a script of line pairs connected over
// time (keys pressed and released, a pair shorted all the time), scanned on each 'U'.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sim/sim_ziv.h"

namespace ziv::sim {

inline constexpr int kKeyboardLines = 32;

// Lines `first` and `second` are connected from `start` (after the first scan request) for
// `hold`, again every `period` when it is not zero. No hold: connected for good.
struct KeyPress {
    int first = 0;
    int second = 0;
    std::chrono::milliseconds start{0};
    std::optional<std::chrono::milliseconds> hold;
    std::chrono::milliseconds period{0};

    bool connectedAt(std::chrono::milliseconds sinceFirstScan) const;
};

struct KeyboardMatrix {
    std::vector<KeyPress> script;
    // Frames answered, in order, before the matrix itself is scanned again (exact bytes).
    std::deque<std::vector<std::uint8_t>> scriptedFrames;

    std::chrono::microseconds scanTime{2000};   // one scan of the 32 lines
    std::chrono::microseconds beepTime{30000};  // the buzzer sounds, then the answer comes
    bool splitFrames = false;                   // each frame comes in two pieces
    std::chrono::microseconds splitGap{20000};

    // Faults: scan n (counted from 1) never ends its frame, or answers a frame longer than
    // the PC's buffer; beeps are never answered.
    std::optional<std::uint32_t> unfinishedScan;
    std::optional<std::uint32_t> overlongScan;
    bool beepAnswered = true;

    std::optional<Clock::time_point> firstScanAt;
    std::uint32_t scans = 0;

    // The frame the ZIV sends for the lines connected `sinceFirstScan` after the first scan.
    std::vector<std::uint8_t> frameAt(std::chrono::milliseconds sinceFirstScan) const;
};

// A few keys typed over and over and one pair of lines shorted, for demonstrations.
std::vector<KeyPress> demoKeyScript();

}  // namespace ziv::sim
