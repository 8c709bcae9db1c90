// The simulated flash every flash family uses: its faults per pass and its cells.
#include "sim/sim_flash.h"

#include <gtest/gtest.h>

#include <optional>

namespace ziv::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Each block holds 16 bytes and the flash has 4 of them, so every test flash is 64 bytes long.
constexpr std::uint32_t kBlock = 16;
constexpr std::uint32_t kBlocks = 4;

// A small flash that holds the demo pattern, so erasing and programming show.
struct SmallFlash : ::testing::Test {
    // Filled with the demo pattern rather than left erased, so a block starts out not blank and an
    // erase or a program visibly changes it.
    SimFlash flash{demoFlashPattern(kBlock * kBlocks, kBlock), kBlock};
};

TEST_F(SmallFlash, FaultsPerPassAndBlock) {
    const FlashPass kPasses[] = {FlashPass::Read, FlashPass::Write, FlashPass::Verify,
                                 FlashPass::Erase, FlashPass::BlankCheck};
    using F = std::optional<FlashBlockFault>;
    // One row per fault setting; a fault's block number counts from 1, so a fault at block 2 hits
    // the firmware's block 1.
    struct Case {
        const char* what;
        F lost, silent;
        FlashPass pass;
        std::uint32_t block;  // from 0, as the firmware counts
        BlockFault expected;
    } cases[] = {
        {"no fault", {}, {}, FlashPass::Read, 0, BlockFault::None},
        {"lost at its block", F{{FlashPass::Read, 2}}, {}, FlashPass::Read, 1, BlockFault::Lost},
        {"lost only there", F{{FlashPass::Read, 2}}, {}, FlashPass::Read, 2, BlockFault::None},
        {"lost only in its pass",
         F{{FlashPass::Read, 2}},
         {},
         FlashPass::Verify,
         1,
         BlockFault::None},
        {"lost in erase", F{{FlashPass::Erase, 4}}, {}, FlashPass::Erase, 3, BlockFault::Lost},
        {"lost in blank check",
         F{{FlashPass::BlankCheck, 1}},
         {},
         FlashPass::BlankCheck,
         0,
         BlockFault::Lost},
        {"silent at its block",
         {},
         F{{FlashPass::Write, 1}},
         FlashPass::Write,
         0,
         BlockFault::Silent},
        {"silent only in its pass",
         {},
         F{{FlashPass::Write, 1}},
         FlashPass::Erase,
         0,
         BlockFault::None},
        {"silence wins", F{{FlashPass::Verify, 3}}, F{{FlashPass::Verify, 3}}, FlashPass::Verify, 2,
         BlockFault::Silent},
        {"past the end", {}, {}, FlashPass::Read, kBlocks, BlockFault::Lost},
    };
    // Each row overwrites both fault slots, so no fault carries over from the row before.
    for (const auto& c : cases) {
        flash.lostAt = c.lost;
        flash.silentFrom = c.silent;
        EXPECT_EQ(flash.fault(c.pass, c.block), c.expected) << c.what;
        // Every other pass at the same block sees only its own faults.
        for (FlashPass other : kPasses) {
            // A pass counts as the row's own when the lost or silent fault names it, or when the
            // block is past the end; any other pass must report no fault at that block.
            const bool mine = (c.lost && c.lost->pass == other) ||
                              (c.silent && c.silent->pass == other) || c.block >= kBlocks;
            if (!mine) {
                EXPECT_EQ(flash.fault(other, c.block), BlockFault::None) << c.what;
            }
        }
    }
}

TEST_F(SmallFlash, ProgramWritesOneBlockAndTheBadByteReadsBackWrong) {
    const Bytes before = flash.bytes;
    const Bytes data(kBlock, 0x5A);
    // Byte offset 35 is byte 3 of block 2 (2 * 16 + 3), so programming block 1 is untouched by it.
    flash.badByteAt = kBlock * 2 + 3;
    flash.program(1, data);
    EXPECT_EQ(Bytes(flash.block(1).begin(), flash.block(1).end()), data);
    flash.program(2, data);
    Bytes expected = data;
    // Only the byte at the bad offset reads back changed, 0x5A becoming 0x5B; the other 15 bytes
    // of block 2 match what was written.
    expected[3] = 0x5B;
    EXPECT_EQ(Bytes(flash.block(2).begin(), flash.block(2).end()), expected);
    EXPECT_TRUE(std::equal(flash.block(0).begin(), flash.block(0).end(), before.begin()));
    // Block 3 starts at byte 48 (3 * 16); blocks 0 and 3 keep the demo pattern because program
    // touches only the block it is given.
    EXPECT_TRUE(std::equal(flash.block(3).begin(), flash.block(3).end(), before.begin() + 48));
}

TEST_F(SmallFlash, EraseBlanksOneBlockUnlessTheFlashStaysDirty) {
    EXPECT_FALSE(flash.isBlank(1));
    flash.erase(1);
    EXPECT_TRUE(flash.isBlank(1));
    EXPECT_FALSE(flash.isBlank(0));
    EXPECT_FALSE(flash.isBlank(2));

    // With staysDirty set, erase leaves every byte as it was, not just the block's own bytes.
    flash.staysDirty = true;
    const Bytes before = flash.bytes;
    flash.erase(2);
    EXPECT_FALSE(flash.isBlank(2));
    EXPECT_EQ(flash.bytes, before);
}

TEST_F(SmallFlash, TimePerBlockByPass) {
    // Three times: read, verify and blank check all take the first, write takes the second and
    // erase takes the third.
    flash.times = {10us, 20us, 30us};
    EXPECT_EQ(flash.timeFor(FlashPass::Read), 10us);
    EXPECT_EQ(flash.timeFor(FlashPass::Verify), 10us);
    EXPECT_EQ(flash.timeFor(FlashPass::BlankCheck), 10us);
    EXPECT_EQ(flash.timeFor(FlashPass::Write), 20us);
    EXPECT_EQ(flash.timeFor(FlashPass::Erase), 30us);
}

TEST(SimFlashContents, ErasedOrDemoPattern) {
    // Built from a size alone, 64 bytes in 16-byte blocks give 4 blocks, all of them blank.
    const SimFlash erased(64, 16);
    EXPECT_EQ(erased.blockCount(), 4u);
    for (std::uint32_t b = 0; b < erased.blockCount(); ++b) EXPECT_TRUE(erased.isBlank(b)) << b;
    // A block read from the wrong place must not look right: no two blocks are alike.
    const SimFlash demo(demoFlashPattern(64, 16), 16);
    // Compares each of the 6 pairs of distinct blocks once, with a before b.
    for (std::uint32_t a = 0; a < 4; ++a) {
        for (std::uint32_t b = a + 1; b < 4; ++b) {
            EXPECT_FALSE(
                std::equal(demo.block(a).begin(), demo.block(a).end(), demo.block(b).begin()))
                << a << " " << b;
        }
    }
}

}  // namespace
}  // namespace ziv::sim
