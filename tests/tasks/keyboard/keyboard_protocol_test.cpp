/*
 * Tests the keyboard matrix protocol helpers: how line pairs are numbered as keys and whether a
 * pair has a drawn shape, where those shapes sit on screen, how scan frames decode into line
 * pairs, and how FrameCollector gathers byte pieces until an end mark completes a frame. Each
 * helper is driven by a table of cases and compared with fixed values. The collector tests also
 * cover the overflow path and the reset needed before the collector is reused.
 */
#include "tasks/keyboard/keyboard_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace ziv::keyboard {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<LinePair>;

// Narrows each int to a byte, so marks such as '>' and '&' can be mixed with small line numbers in
// one list.
Bytes bytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// Every expected key fits (first − 1) × 32 + second, e.g. {3, 7} → 2 × 32 + 7 = 71 and {0, 5} →
// −27. The unshaped cases are the reversed, equal, line-0 and line-33 pairs. pairOfKey is checked
// as the inverse only for shaped pairs.
TEST(KeyNumbers, PairsAndTheirShapes) {
    struct Case {
        LinePair pair;
        int key;
        bool shape;
    } cases[] = {
        {{1, 2}, 2, true},    {{3, 7}, 71, true},    {{3, 9}, 73, true},   {{31, 32}, 992, true},
        {{1, 32}, 32, true},  {{2, 3}, 35, true},    {{7, 3}, 195, false}, {{5, 5}, 133, false},
        {{0, 5}, -27, false}, {{5, 33}, 161, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyNumber(c.pair), c.key) << c.pair.first << "," << c.pair.second;
        EXPECT_EQ(hasShape(c.pair), c.shape) << c.pair.first << "," << c.pair.second;
        if (c.shape) {
            EXPECT_EQ(pairOfKey(c.key), c.pair);
        }
    }
}

// Every ascending pair must map to a distinct key inside [kFirstKey, kLastKey]. The final count
// ties kPairCount to the number of such pairs.
TEST(KeyNumbers, EveryShapedPairHasItsOwnKeyInRange) {
    std::vector<bool> seen(kLastKey + 1, false);
    int count = 0;
    for (int f = 1; f <= kLines; ++f)
        for (int s = f + 1; s <= kLines; ++s) {
            const int k = keyNumber({f, s});
            ASSERT_GE(k, kFirstKey);
            ASSERT_LE(k, kLastKey);
            EXPECT_FALSE(seen[k]) << k;
            seen[k] = true;
            ++count;
        }
    EXPECT_EQ(count, kPairCount);
}

TEST(ShapeGeometry, GroupsOfFiveWithWiderGaps) {
    struct Case {
        LinePair pair;
        int left, top;
    } cases[] = {
        {{1, 2}, 20, 40},     {{1, 5}, 65, 40},     {{1, 6}, 88, 40},
        {{5, 6}, 88, 100},    {{6, 7}, 103, 120},   {{10, 11}, 171, 180},
        {{11, 12}, 186, 200}, {{31, 32}, 518, 520}, {{1, 32}, 518, 40},
    };
    for (const auto& c : cases) {
        const ShapeGeometry g = shapeGeometry(c.pair);
        EXPECT_EQ(g.left, c.left) << c.pair.first << "," << c.pair.second;
        EXPECT_EQ(g.top, c.top) << c.pair.first << "," << c.pair.second;
        EXPECT_EQ(g.width, 17);
        EXPECT_EQ(g.height, 10);
    }
}

// '>' opens a group: its first byte is F and each following byte is an S paired with it. '&' ends
// the frame and later bytes are ignored. An F with no S yields nothing, and bytes before any '>'
// still form a group.
TEST(ScanFrame, DecodesGroupsUpToTheEndMark) {
    struct Case {
        const char* name;
        Bytes frame;
        Pairs pairs;
    } cases[] = {
        {"one group", bytes({'>', 3, 7, 9, '&'}), {{3, 7}, {3, 9}}},
        {"no connection", bytes({'&'}), {}},
        {"both directions", bytes({'>', 3, 7, '>', 7, 3, '&'}), {{3, 7}, {7, 3}}},
        {"line zero is a line", bytes({'>', 0, 5, '&'}), {{0, 5}}},
        {"F without S", bytes({'>', 4, '>', 1, 2, '&'}), {{1, 2}}},
        {"bytes after the end mark", bytes({'>', 1, 2, '&', 3, 4}), {{1, 2}}},
        {"no leading mark", bytes({6, 8, '&'}), {{6, 8}}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeScanFrame(c.frame), c.pairs) << c.name;
}

// append stays Pending until a piece brings '&'. frame() then holds the bytes up to and including
// '&', so noise after it in the same piece is dropped.
TEST(FrameCollector, CompleteOnlyAtTheEndMark) {
    using R = FrameCollector::Result;
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;
        std::vector<R> results;
        Bytes frame;  // after the last piece
    } cases[] = {
        {"one piece", {bytes({'>', 3, 7, 9, '&'})}, {R::Complete}, bytes({'>', 3, 7, 9, '&'})},
        {"split after F",
         {bytes({'>', 3}), bytes({7, 9, '&'})},
         {R::Pending, R::Complete},
         bytes({'>', 3, 7, 9, '&'})},
        {"byte by byte",
         {bytes({'>'}), bytes({1}), bytes({2}), bytes({'&'})},
         {R::Pending, R::Pending, R::Pending, R::Complete},
         bytes({'>', 1, 2, '&'})},
        {"end mark alone", {bytes({'&'})}, {R::Complete}, bytes({'&'})},
        {"noise after the end",
         {bytes({'>', 1, 2, '&', 9, 9})},
         {R::Complete},
         bytes({'>', 1, 2, '&'})},
    };
    for (const auto& c : cases) {
        FrameCollector collector;
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(collector.append(c.pieces[i]), c.results[i]) << c.name << " piece " << i;
        EXPECT_EQ(Bytes(collector.frame().begin(), collector.frame().end()), c.frame) << c.name;
    }
}

// A frame of exactly kFrameCapacity bytes ending in '&' fits. One byte more overflows: the
// collector stays Pending until the '&' arrives, then reports Dropped with an empty frame, so the
// '>' group in the overflowing tail is never decoded.
TEST(FrameCollector, FrameLongerThanTheBufferIsDroppedWhole) {
    using R = FrameCollector::Result;
    FrameCollector collector;
    // Exactly 1024 bytes, end mark included: fits.
    Bytes full(kFrameCapacity - 1, 5);
    full.push_back('&');
    EXPECT_EQ(collector.append(full), R::Complete);
    EXPECT_EQ(collector.frame().size(), kFrameCapacity);

    // One byte more: dropped, and its tail is not taken for a new frame.
    collector.reset();
    Bytes tooLong(kFrameCapacity, 5);
    EXPECT_EQ(collector.append(tooLong), R::Pending);
    EXPECT_EQ(collector.append(bytes({'>', 1, 2})), R::Pending);
    EXPECT_EQ(collector.append(bytes({3, '&'})), R::Dropped);
    EXPECT_TRUE(collector.frame().empty());

    // The next frame is collected from scratch.
    collector.reset();
    EXPECT_EQ(collector.append(bytes({'>', 3, 7, '&'})), R::Complete);
    EXPECT_EQ(decodeScanFrame(collector.frame()), (Pairs{{3, 7}}));
}

}  // namespace
}  // namespace ziv::keyboard
