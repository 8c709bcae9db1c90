/*
 * Tests the NPCE chip options. Malformed values must be refused with an error, and a valid set
 * must reach the NpceChip target, with identity=NPCE choosing the NPCE firmware.
 */
#include <gtest/gtest.h>

#include "sim/npce_flash.h"
#include "sim/sim_config.h"

namespace ziv::sim {
namespace {

// A malformed option builds nothing, so a typo never runs a demo with a fault left out.
TEST(NpceSimOptions, MalformedOptionsAreRefused) {
    // npceid needs exactly six hex digits, so four, seven, ten or a non-hex digit are refused.
    // Flags take no value. notready takes 1 to 512 and badpage starts at 1. endstatus stops at
    // 255. A silent pass must be named with K from 1. eraseus stops at 10000000.
    for (const char* options :
         {"npceid", "npceid=EF40", "npceid=EF40121", "npceid=EF4G12", "npceid=EF401200FF",
          "npceerasefail=1", "npcenotready=0", "npcenotready=513", "npcebadpage=0",
          "npcebadbyte=131072", "npceendstatus=256", "npcesilent=read", "npcesilent=erase:0",
          "npcesilent=check:1", "npcereadus=x", "npceeraseus=10000001"}) {
        SimSetup s;
        std::string error;
        EXPECT_FALSE(buildSimulation(options, s, error)) << options;
        EXPECT_FALSE(error.empty()) << options;
    }
}

TEST(NpceSimOptions, OptionsSetUpTheChip) {
    SimSetup s;
    std::string error;
    ASSERT_TRUE(
        buildSimulation("identity=NPCE,npceid=EF4013,npceerasefail,npcedirty,"
                        "npcenotready=7,npcebadpage=9,npcebadbyte=99,npceendstatus=2,"
                        "npcesilent=blank:1,npcereadus=10,npcewriteus=20,npceeraseus=30",
                        s, error))
        << error;
    const NpceChip chip = s.ziv->withTarget<NpceChip>([](const NpceChip& t) { return t; });
    // The six digits EF4013 fill the first three id bytes, and the fourth stays 0x00.
    EXPECT_EQ(chip.id, (std::array<std::uint8_t, 4>{0xEF, 0x40, 0x13, 0x00}));
    EXPECT_TRUE(chip.eraseFails);
    EXPECT_TRUE(chip.flash.staysDirty);
    EXPECT_EQ(chip.notReadyAt, 7u);
    // npcebadpage=9 is stored as a lost block 9 in the write pass.
    EXPECT_EQ(chip.flash.lostAt, (FlashBlockFault{FlashPass::Write, 9}));
    EXPECT_EQ(chip.flash.badByteAt, 99u);
    EXPECT_EQ(chip.endOfReadStatus, 2);
    // npcesilent=blank:1 names the blank-check pass as "blank".
    EXPECT_EQ(chip.flash.silentFrom, (FlashBlockFault{FlashPass::BlankCheck, 1}));
    EXPECT_EQ(chip.flash.times.read, std::chrono::microseconds(10));
    EXPECT_EQ(chip.flash.times.write, std::chrono::microseconds(20));
    EXPECT_EQ(chip.flash.times.erase, std::chrono::microseconds(30));
    // identity=NPCE has already picked the NPCE firmware, as the personality name shows.
    EXPECT_EQ(s.ziv->personalityName(), "firmware NPCE");
}

}  // namespace
}  // namespace ziv::sim
