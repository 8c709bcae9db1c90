/*
 * Tests the port test's report. For each simulated setup described by an option string, one press
 * of BitBtn1 must produce exactly the expected memo lines and leave every device closed. A second
 * test presses twice and checks that the report is appended rather than replaced. It also checks
 * the timeouts and latency the simulated ZIV saw.
 */
#include "tasks/testconnect/testconnect_logic.h"

#include <gtest/gtest.h>

#include "sim/sim_config.h"
#include "support/recording_view.h"

namespace ziv {
namespace {

// The report is the memo: the kit's recording view, its memo lines alone.
struct RecordingTestingView {
    test::Recorder recorder;
    test::RecordingTaskView view{recorder};
    std::vector<std::string> lines() const { return recorder.linesOf("memo:"); }
};

TEST(PortTest, Reports) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* options;
        // The two-device cases list VCOM1 before VCOM0: the non-ZIV device is tried first and
        // either gives no answer or is skipped with the system's reason, and then the ZIV at index
        // 0 reports its firmware.
        Lines report;
    } cases[] = {
        {"identity=ENE_EDID_KB",
         {"", "Number of VCOM ports found on the machine: 1", ">>>", "Open VCOM0",
          "FTDI DRIVER version -> 21218", "PROG version FW -> ENE_EDID_KB"}},
        {"devices=0", {"", "VCOM port is not found on the machine!"}},
        {"listfail", {"", "I can not get a list of VCOM ports"}},
        {"devices=2,ziv=0,identity=V42",
         {"", "Number of VCOM ports found on the machine: 2", ">>>", "Open VCOM1",
          "FTDI DRIVER version -> 21218", "No answer", ">>>", "Open VCOM0",
          "FTDI DRIVER version -> 21218", "PROG version FW -> V42"}},
        // A device another program holds gets no block, only the system's reason.
        {"devices=2,ziv=0,noopen=1,identity=V42",
         {"", "Number of VCOM ports found on the machine: 2",
          "simulated device 1: busy (held by another program)", ">>>", "Open VCOM0",
          "FTDI DRIVER version -> 21218", "PROG version FW -> V42"}},
    };
    for (const auto& c : cases) {
        sim::SimSetup s;
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(c.options, s, error));
        RecordingTestingView recording;
        TestingLogic logic(s.driver, recording.view);
        logic.BitBtn1Click();
        EXPECT_EQ(recording.lines(), c.report) << c.options;
        // Every device, whether it answered or not, must be closed once the press returns.
        for (std::uint32_t i = 0; i < s.driver->deviceTotal(); ++i)
            EXPECT_FALSE(s.driver->device(i)->isOpen()) << c.options;
    }
}

TEST(PortTest, SecondPressAppendsASecondReportAndUsesLongTimeouts) {
    sim::SimSetup s;
    std::string error;
    ASSERT_TRUE(sim::buildSimulation("identity=NPCE", s, error));
    RecordingTestingView recording;
    TestingLogic logic(s.driver, recording.view);
    logic.BitBtn1Click();
    logic.BitBtn1Click();
    // Two reports of six lines each: index 6 is the blank line that opens the second report and
    // index 11 is its firmware line.
    ASSERT_EQ(recording.lines().size(), 12u);
    EXPECT_EQ(recording.lines()[6], "");
    EXPECT_EQ(recording.lines()[11], "PROG version FW -> NPCE");
    const auto chunks = s.ziv->receivedChunks();
    // One chunk per press; the first was sent with a 500 ms read timeout.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].settings.readTimeoutMs, 500u);
    // No latency timer is set by the test.
    EXPECT_EQ(s.ziv->currentSettings().latencyTimerMs, 16);
}

}  // namespace
}  // namespace ziv
