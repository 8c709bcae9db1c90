/*
 * Places each line pair's shape on the window, decodes scan frames into line pairs, and gathers a
 * frame from the link's pieces in a fixed buffer, discarding any frame too long for it up to its
 * end mark.
 */
#include "tasks/keyboard/keyboard_protocol.h"

namespace ziv::keyboard {

namespace {
constexpr int kOriginLeft = 20;
constexpr int kOriginTop = 40;
constexpr int kPitch = 15;
constexpr int kColumnGroupGap = 8;
constexpr int kRowGroupGap = 5;
constexpr int kGroup = 5;
}  // namespace

// Worked example: pair (6, 7) gives left 20 + 15×5 + 8×1 = 103 and top 40 + 15×5 + 5×1 = 120. Pair
// (1, 2) sits at (20, 40).
ShapeGeometry shapeGeometry(LinePair p) {
    const int left =
        kOriginLeft + kPitch * (p.second - 2) + kColumnGroupGap * ((p.second - 1) / kGroup);
    const int top = kOriginTop + kPitch * (p.first - 1) + kRowGroupGap * ((p.first - 1) / kGroup);
    return {left, top, kShapeWidth, kShapeHeight};
}

// After a group mark, the first byte is F and each later byte is an S paired with it. For example,
// '>' 1 2 3 '>' 4 5 '&' gives (1,2), (1,3), (4,5).
std::vector<LinePair> decodeScanFrame(std::span<const std::uint8_t> frame) {
    std::vector<LinePair> pairs;
    constexpr int kNoFirst = -1;  // any byte value, 0 included, can become F
    int first = kNoFirst;
    for (std::uint8_t b : frame) {
        if (b == kEndMark)
            break;
        if (b == kGroupMark)
            first = kNoFirst;
        else if (first == kNoFirst)
            first = b;
        else
            pairs.push_back({first, b});
    }
    return pairs;
}

FrameCollector::Result FrameCollector::append(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        if (skipping_) {
            if (b != kEndMark)
                continue;
            reset();
            return Result::Dropped;
        }
        // The buffer is full, and the current byte is discarded as well; from here on every byte
        // is skipped until the end mark.
        if (length_ == buffer_.size()) {
            // Decoding the rest alone would pair lines of different groups.
            skipping_ = true;
            length_ = 0;
            // When the overflowing byte is itself the end mark, the frame ends at once as Dropped.
            if (b != kEndMark)
                continue;
            reset();
            return Result::Dropped;
        }
        buffer_[length_++] = b;
        if (b == kEndMark)
            return Result::Complete;
    }
    return Result::Pending;
}

void FrameCollector::reset() {
    // Clearing skipping_ as well lets a new request start clean even after an oversized frame.
    length_ = 0;
    skipping_ = false;
}

}  // namespace ziv::keyboard
