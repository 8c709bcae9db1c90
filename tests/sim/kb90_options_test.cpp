/*
 * Tests the KB90 and zentab simulator options. Malformed values must fail with an error, and a
 * full valid set must land in the Kb90Chip and ZentabBoard targets.
 */
#include <gtest/gtest.h>

#include "sim/ene_kb90.h"
#include "sim/sim_config.h"

namespace ziv::sim {
namespace {

// A malformed option builds nothing, so a typo never runs a demo with a fault left out.
TEST(Kb90SimOptions, MalformedOptionsAreRefused) {
    // Cases: kb90version stops at 254; a pass fault needs read, write or verify with K from 1 to
    // 512; byte addresses stop at 131071; the times stop at 1000000 us; zentab needs one of its
    // words.
    for (const char* options : {"kb90nochip=1", "kb90version=255", "kb90version=x",
                                "kb90lost=read:0", "kb90lost=read:513", "kb90lost=erase:3",
                                "kb90lost=read", "kb90silent=verify:", "kb90badbyte=131072",
                                "kb90readus=-1", "kb90writeus=2000000", "zentab=left", "zentab"}) {
        SimSetup s;
        std::string error;
        EXPECT_FALSE(buildSimulation(options, s, error)) << options;
        EXPECT_FALSE(error.empty()) << options;
    }
}

TEST(Kb90SimOptions, OptionsSetUpTheChipAndTheBoard) {
    SimSetup s;
    std::string error;
    // Every option here differs from the chip's state without options, so each EXPECT below shows
    // that its own option was applied.
    ASSERT_TRUE(
        buildSimulation("kb90nochip,kb90version=3,kb90lost=verify:512,kb90silent=write:2,"
                        "kb90badbyte=99,kb90readus=10,kb90writeus=20,zentab=both",
                        s, error))
        << error;
    // The lambda returns the chip by value, so the checks work on a copy taken through withTarget.
    const Kb90Chip chip = s.ziv->withTarget<Kb90Chip>([](const Kb90Chip& t) { return t; });
    EXPECT_FALSE(chip.present);
    EXPECT_EQ(chip.debugVersion, 3);
    EXPECT_EQ(chip.flash.lostAt, (FlashBlockFault{FlashPass::Verify, 512}));
    EXPECT_EQ(chip.flash.silentFrom, (FlashBlockFault{FlashPass::Write, 2}));
    EXPECT_EQ(chip.flash.badByteAt, 99u);
    EXPECT_EQ(chip.flash.times.read, std::chrono::microseconds(10));
    EXPECT_EQ(chip.flash.times.write, std::chrono::microseconds(20));
    // zentab=both gives the BothClear answer.
    EXPECT_EQ(s.ziv->withTarget<ZentabBoard>([](const ZentabBoard& t) { return t.answer; }),
              ZentabBoard::Answer::BothClear);
}

}  // namespace
}  // namespace ziv::sim
