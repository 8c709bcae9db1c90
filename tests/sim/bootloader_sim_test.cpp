/*
 * Tests the bootloader side of the simulator. An image identity counts only when it is closed by
 * its 0x00 byte and its length is within bounds. Demo images come out as Intel HEX text that keeps
 * to the loader's rules. Bad bootloader options make buildSimulation fail with an error before any
 * driver exists.
 */
#include <gtest/gtest.h>

#include "sim/demo_images.h"
#include "sim/firmware.h"
#include "sim/image_identity.h"
#include "sim/sim_config.h"

namespace ziv::sim {
namespace {

TEST(ImageIdentity, FoundOnlyWhenComplete) {
    auto image = demoImageBytes("ITE2_PROJ_M88", 100);
    EXPECT_EQ(findImageIdentity(image), bytesOf("ITE2_PROJ_M88"));
    image.pop_back();  // the closing 0x00
    // Once the closing byte is gone, the identity counts as unfinished and nothing is found.
    EXPECT_FALSE(findImageIdentity(image).has_value());
    // An empty identity and one a byte longer than kImageIdentityMax are both refused, so a found
    // identity has a length from 1 to kImageIdentityMax.
    const auto empty = imageIdentityBytes("");
    EXPECT_FALSE(findImageIdentity(empty).has_value());
    const auto tooLong = imageIdentityBytes(std::string(kImageIdentityMax + 1, 'A'));
    EXPECT_FALSE(findImageIdentity(tooLong).has_value());
}

// The demo images keep to the loader's rules: CR LF, upper case, inside 0x0000-0x17FF.
TEST(DemoImages, IntelHexTextIsStrictSubset) {
    const auto image = demoImageBytes("ENE_EDID_KB", 240);
    const std::string text = intelHexText(image);
    // The 13 characters are the Intel HEX end-of-file record with its CR LF, and it must close the
    // text.
    EXPECT_EQ(text.substr(text.size() - 13), ":00000001FF\r\n");
    std::size_t lines = 0;
    // Every line must end in CR LF; the ASSERT stops the loop on a missing one, before `at` could
    // be set from npos.
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const auto end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.find_first_not_of(":0123456789ABCDEF"), std::string::npos) << line;
        at = end + 2;
    }
    // One record per 16 image bytes, rounded up, plus the end record: a 33-byte image gives (33 +
    // 15) / 16 = 3 data lines and 4 lines in all.
    EXPECT_EQ(lines, (image.size() + 15) / 16 + 1);
    EXPECT_LT(image.size(), 0x1800u);
}

TEST(BootloaderOptions, RejectedBeforeAnythingIsBuilt) {
    const char* bad[] = {"reset=soon", "reset", "greeting=0", "greeting=33",
                         "refuse=x",   "stall", "noboot=1"};
    for (const char* options : bad) {
        SimSetup s;
        std::string error;
        EXPECT_FALSE(buildSimulation(options, s, error)) << options;
        EXPECT_FALSE(error.empty()) << options;
        // A refused option leaves the setup empty, so no driver is left half made.
        EXPECT_EQ(s.driver, nullptr) << options;
    }
    SimSetup s;
    std::string error;
    EXPECT_TRUE(buildSimulation("silent,reset=never,greeting=16,refuse=2,stall=3", s, error))
        << error;
    // The reset=never option chooses the personality that waits for a reset.
    EXPECT_EQ(s.ziv->personalityName(), "M88 bootloader (waiting for reset)");
}

}  // namespace
}  // namespace ziv::sim
