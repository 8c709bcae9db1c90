/*
 * These tests cover openMainLink, which probes the simulated devices without a variant and returns
 * its log lines. Each case compares those lines, the text left in FirmwareIdentity and whether the
 * link stays open. A silent device still leaves the link open, with an error text as its identity.
 */
#include <gtest/gtest.h>

#include "link/identify.h"
#include "sim/sim_config.h"

namespace ziv {
namespace {

sim::SimSetup simulate(const std::string& options) {
    sim::SimSetup setup;
    std::string error;
    EXPECT_TRUE(sim::buildSimulation(options, setup, error)) << error;
    return setup;
}

// The lines a device gets before its answer is read: the device count, then one line per setup
// step; the tail is appended after them.
std::vector<std::string> deviceBlock(int n, const std::vector<std::string>& tail) {
    std::vector<std::string> lines = {"Open  numDevs -> " + std::to_string(n),
                                      "FT_Open OK",
                                      "FT_GetDriverVersion OK    (135704)",
                                      "FT_ResetDevice OK",
                                      "FT_SetBaudRate OK",
                                      "FT_SetDataCharacteristics OK",
                                      "FT_SetTimeouts OK"};
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

TEST(MainLinkOpen, LogLinesAndIdentityOutcome) {
    using Lines = std::vector<std::string>;
    // 11 is the length of "ENE_EDID_KB"; the latency timer is set only after an answer.
    Lines answered =
        deviceBlock(1, {"Read answer version bytes -> 11", "ENE_EDID_KB", "FT_SetLatencyTimer OK"});
    Lines silent = deviceBlock(1, {"Read answer version bytes -> 0", "NOT ANSWER "});
    // Device 1 is tried first and logs no "NOT ANSWER" line; the full silent block for device 0
    // follows it.
    Lines twoSilent = deviceBlock(2, {"Read answer version bytes -> 0"});
    for (const auto& l : silent) twoSilent.push_back(l);
    Lines zivAtZero = deviceBlock(2, {"Read answer version bytes -> 0"});
    for (const auto& l : answered) zivAtZero.push_back(l);
    // The refused device 1 logs only the count and "ERROR FT_Open" before device 0's answered
    // block.
    Lines noOpen = {"Open  numDevs -> 2", "ERROR FT_Open"};
    for (const auto& l : answered) noOpen.push_back(l);

    struct Case {
        const char* options;
        Lines log;
        const char* identity;
        bool open;
    } cases[] = {
        {"devices=0", {"Error numDevs = 0"}, "FTDI device not found", false},
        {"listfail", {"Error FT_CreateDeviceInfoList"}, "FTDI device not found", false},
        {"identity=ENE_EDID_KB", answered, "ENE_EDID_KB", true},
        {"silent", silent, "FTDI found, ERROR answer", true},
        {"devices=2,silent", twoSilent, "FTDI found, ERROR answer", true},
        {"devices=2,ziv=0", zivAtZero, "ENE_EDID_KB", true},
        {"devices=2,ziv=0,noopen=1", noOpen, "ENE_EDID_KB", true},
    };
    for (const auto& c : cases) {
        auto s = simulate(c.options);
        ProgrammerLink link(*s.driver, link_settings::kMainBufferSize);
        EXPECT_EQ(openMainLink(link), c.log) << c.options;
        EXPECT_EQ(link.FirmwareIdentity, c.identity) << c.options;
        EXPECT_EQ(link.isOpen(), c.open) << c.options;
    }
}

// A ZIV in its bootloader does not answer: the link stays open on index 0 so the firmware
// worker can reach the bootloader; the other silent device is not left open.
TEST(MainLinkOpen, SilentDevicesLeaveOnlyIndexZeroOpen) {
    auto s = simulate("devices=2,silent");
    ProgrammerLink link(*s.driver, link_settings::kMainBufferSize);
    openMainLink(link);
    EXPECT_TRUE(s.driver->device(0)->isOpen());
    EXPECT_FALSE(s.driver->device(1)->isOpen());
    // Both devices were sent the single request byte 0x42, but only index 0 is left open.
    EXPECT_EQ(s.driver->device(1)->receivedBytes(), std::vector<std::uint8_t>{0x42});
    EXPECT_EQ(s.driver->device(0)->receivedBytes(), std::vector<std::uint8_t>{0x42});
}

}  // namespace
}  // namespace ziv
