#pragma once
// The keyboard matrix scan: line pairs and their key numbers, the ZIV's scan frames, and
// ReadThread_keyboard, which requests scans one after another and paints what they report.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "core/windows.h"
#include "link/exchanges.h"
#include "link/programmer_link.h"

namespace ziv::keyboard {

inline constexpr int kLines = 32;
inline constexpr int kFirstKey = 2;     // pair (1, 2)
inline constexpr int kLastKey = 992;    // pair (31, 32)
inline constexpr int kPairCount = 496;  // 32 × 31 / 2
inline constexpr std::uint8_t kScanRequest = 'U';
inline constexpr std::uint8_t kBeep = link_settings::kSuccessSignal;
inline constexpr std::uint8_t kGroupMark = '>';
inline constexpr std::uint8_t kEndMark = '&';
inline constexpr std::size_t kFrameCapacity = 1024;
inline constexpr std::size_t kHiddenCapacity = 1000;
inline constexpr std::size_t kLinkBufferSize = kFrameCapacity;
// A frame, or the answer to a beep, that takes longer means the ZIV is gone.
inline constexpr std::chrono::milliseconds kSilenceBound{500};
// Paces the scans while keys are reported and the buzzer is off.
inline constexpr std::chrono::milliseconds kBuzzerOffPause{100};

struct LinePair {
    int first;   // F
    int second;  // S
    bool operator==(const LinePair&) const = default;
};

inline int keyNumber(LinePair p) {
    return (p.first - 1) * kLines + p.second;
}
inline LinePair pairOfKey(int key) {
    const int first = (key - 1) / kLines + 1;
    return {first, key - (first - 1) * kLines};
}
// Only pairs with 1 <= F < S <= 32 have a shape.
inline bool hasShape(LinePair p) {
    return p.first >= 1 && p.first < p.second && p.second <= kLines;
}

struct ShapeGeometry {
    int left, top, width, height;
};
inline constexpr int kShapeWidth = 17;
inline constexpr int kShapeHeight = 10;
// Rows by the first line, columns by the second, in groups of five with a wider gap.
ShapeGeometry shapeGeometry(LinePair pair);

// Every pair (F, S) the frame reports, in order, up to its end mark; pairs without a shape
// included.
std::vector<LinePair> decodeScanFrame(std::span<const std::uint8_t> frame);

// Gathers one scan frame from the pieces the link delivers.
class FrameCollector {
public:
    enum class Result {
        Pending,   // the end mark has not come yet
        Complete,  // frame() holds the frame, end mark included
        Dropped,   // a frame too long for the buffer ended; nothing to show
    };
    // Bytes after the end mark in the same piece are dropped: the ZIV sends one frame per
    // request.
    Result append(std::span<const std::uint8_t> bytes);
    std::span<const std::uint8_t> frame() const { return {buffer_.data(), length_}; }
    // Frame length 0, for the next request.
    void reset();

private:
    std::array<std::uint8_t, kFrameCapacity> buffer_{};
    std::size_t length_ = 0;
    bool skipping_ = false;  // past the buffer's end, waiting for the end mark
};

}  // namespace ziv::keyboard
