// An Intel HEX file made by an outside tool (srec_cat) from a random binary, uploaded to the
// simulated bootloader: what the ZIV flashed must be the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "sim/m88_bootloader.h"
#include "support/firmware_worker_fixture.h"

namespace ziv {
namespace {

class SrecRoundTrip : public test::FirmwareWorkerFixture {};

TEST_F(SrecRoundTrip, FlashedImageIsTheBinary) {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "srec_cat (Debian package srecord) is not installed";
    std::mt19937 random(20190615);
    std::vector<std::uint8_t> binary(3000);
    for (auto& b : binary) b = static_cast<std::uint8_t>(random());
    const auto bin = dir_.path() / "random.bin";
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(binary.data()),
               static_cast<std::streamsize>(binary.size()));
    const auto hex = dir_.path() / "ENE_EDID_KB.hex";
    const std::string command = "srec_cat '" + bin.string() + "' -binary -o '" + hex.string() +
                                "' -intel -address-length=2 -output-block-size=16"
                                " -line-termination=crlf";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    build("identity=NPCE");
    openAndRun("EDID lcd");
    ASSERT_EQ(rec_.lines().back(), "Timer_RUN:on");
    const auto flash =
        sim_.ziv->withTarget<sim::M88Flash>([](const sim::M88Flash& t) { return t.bytes; });
    EXPECT_TRUE(std::equal(binary.begin(), binary.end(), flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(binary.size()), flash.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace
}  // namespace ziv
