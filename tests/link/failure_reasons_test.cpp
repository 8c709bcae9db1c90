// The system's reason for a port that did not open or a device that went away: one line
// after the lines that describe the failure, and once per open.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/exchanges.h"
#include "link/identify.h"
#include "sim/firmware.h"
#include "sim/sim_config.h"
#include "support/recorder.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
using test::Recorder;

// Scheduling slack allowed before a call that should end at once counts as waiting.
constexpr auto kSlack = 250ms;
// Long enough that a call which waits it out is plainly not ending at once.
constexpr auto kLongBound = 2000ms;

// The text the simulated driver gives for a busy device; the identify cases expect it after the
// "reason:" prefix.
const std::string kBusy0 = "simulated device 0: busy (held by another program)";
const std::string kBusy1 = "simulated device 1: busy (held by another program)";

// A bad option string fails the expectation, but the setup is still returned, so the test runs on
// and fails at its later checks.
sim::SimSetup simulate(const std::string& options) {
    sim::SimSetup setup;
    std::string error;
    EXPECT_TRUE(sim::buildSimulation(options, setup, error)) << error;
    return setup;
}

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Memo lines and reasons in one sequence, so their order shows.
class ReasonMessages final : public LinkMessages {
public:
    // Memo lines and reasons go into one Recorder with different prefixes, so a test can check
    // where a reason falls among the memo lines.
    explicit ReasonMessages(Recorder& r) : r_(r) {}
    void addLine(const std::string& line) override { r_.add("memo:" + line); }
    void systemReason(const std::string& text) override { r_.add("reason:" + text); }

private:
    Recorder& r_;
};

// With two devices and device 1 marked busy, opening 1 gives DeviceNotOpened, while index 5, past
// the list, gives DeviceNotFound with its own text.
TEST(SimDriverReasons, RefusedOpensNameTheDevice) {
    auto s = simulate("devices=2,noopen=1");
    std::unique_ptr<FtdiDevice> device;
    EXPECT_EQ(s.driver->open(1, device), FtStatus::DeviceNotOpened);
    EXPECT_EQ(s.driver->openFailure(1), kBusy1);
    EXPECT_EQ(s.driver->open(5, device), FtStatus::DeviceNotFound);
    EXPECT_EQ(s.driver->openFailure(5), "simulated device 5: not present");
    // A device already open elsewhere is just as busy as one marked so.
    ASSERT_EQ(s.driver->open(0, device), FtStatus::Ok);
    // A successful open leaves no reason.
    EXPECT_EQ(s.driver->openFailure(0), "");
    std::unique_ptr<FtdiDevice> second;
    EXPECT_EQ(s.driver->open(0, second), FtStatus::DeviceNotOpened);
    EXPECT_EQ(s.driver->openFailure(0), kBusy0);
}

// After the unplug the list count drops from 2 to 1. Each of the four calls on the handle that is
// already open must fail within kSlack and report kLinkLostReason, including the wait that would
// otherwise sleep 2000ms.
TEST(SimDriverReasons, AnUnpluggedDeviceLeavesTheListAndFailsEveryCall) {
    auto s = simulate("devices=2,ziv=1");
    std::unique_ptr<FtdiDevice> device;
    ASSERT_EQ(s.driver->open(1, device), FtStatus::Ok);
    s.driver->unplug(1);
    std::uint32_t count = 0;
    ASSERT_EQ(s.driver->createDeviceInfoList(count), FtStatus::Ok);
    EXPECT_EQ(count, 1u);
    std::uint8_t byte = 0x42;
    std::uint32_t n = 0;
    QueueStatus status;
    // Each call is turned into a bool; for the wait, false means no byte arrived.
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"write", [&] { return ftOk(device->write(&byte, 1, n)); }},
        {"read", [&] { return ftOk(device->read(&byte, 1, n)); }},
        {"status", [&] { return ftOk(device->getStatus(status)); }},
        {"wait for bytes", [&] { return device->waitForQueued(1, kLongBound); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        const auto start = Clock::now();
        EXPECT_FALSE(call());
        EXPECT_LT(since(start), kSlack);
        EXPECT_EQ(device->lastFailure(), kLinkLostReason);
    }
}

// Each case gives the options, the variant, the expected result and the exact sequence of prefixed
// lines. A reason appears only after a refused open, and it always comes last, after the count and
// not-found lines.
TEST(IdentifyReasons, ReasonFollowsTheDescribedLinesOnlyWhenTheOpenFailed) {
    const std::string count1 = "memo:Number of VCOM ports found on the machine: 1";
    const std::string count2 = "memo:Number of VCOM ports found on the machine: 2";
    const std::string notFound = "memo:The programmer is not found or does not respond";
    struct Case {
        const char* options;
        LinkVariant variant;
        IdentifyResult result;
        Lines lines;
    } cases[] = {
        {"noopen=0",
         LinkVariant::Kb90,
         IdentifyResult::NotFound,
         {count1, notFound, "reason:" + kBusy0}},
        {"noopen=0",
         LinkVariant::Edid,
         IdentifyResult::NotFound,
         {count1, "memo:-->  The programmer is not found or does not respond", "reason:" + kBusy0}},
        {"noopen=0", LinkVariant::Mec16, IdentifyResult::NotFound, {notFound, "reason:" + kBusy0}},
        {"noopen=0",
         LinkVariant::NuvotonJtag,
         IdentifyResult::NotFound,
         {notFound, "reason:" + kBusy0}},
        // One line however many devices refused: the first one tried (the highest index).
        {"devices=2,noopen=0,noopen=1",
         LinkVariant::Npce,
         IdentifyResult::NotFound,
         {count2, notFound, "reason:" + kBusy1}},
        // A device that opened and kept silent has no reason of its own.
        {"devices=2,silent,noopen=1",
         LinkVariant::Kb90,
         IdentifyResult::NotFound,
         {count2, notFound, "reason:" + kBusy1}},
        {"silent", LinkVariant::Kb90, IdentifyResult::NotFound, {count1, notFound}},
        // Once the ZIV is found, another device's refusal no longer matters.
        {"devices=2,ziv=0,noopen=1",
         LinkVariant::Kb90,
         IdentifyResult::Ready,
         {count2, "memo:Version FW -> ENE_EDID_KB",
          "memo:Communication with programmer installed."}},
        {"identity=ITE2,noopen=0",
         LinkVariant::Kb90,
         IdentifyResult::NotFound,
         {count1, notFound, "reason:" + kBusy0}},
        {"devices=0",
         LinkVariant::Kb90,
         IdentifyResult::NotFound,
         {"memo:VCOM port is not found on the machine!"}},
        // The keyboard window writes nothing, the reason included.
        {"noopen=0", LinkVariant::Keyboard, IdentifyResult::NotFound, {}},
    };
    // A fresh simulation and link for each case, so no open or reason carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto s = simulate(c.options);
        ProgrammerLink link(*s.driver, 64);
        Recorder r;
        ReasonMessages m(r);
        EXPECT_EQ(identifyProgrammer(link, c.variant, m), c.result);
        EXPECT_EQ(r.lines(), c.lines);
    }
}

// With test::RecordingMessages the busy text is recorded as the third and last memo line, after
// the two identify lines.
TEST(IdentifyReasons, AWindowMemoGetsTheReasonAsItsLastLine) {
    auto s = simulate("noopen=0");
    ProgrammerLink link(*s.driver, 64);
    Recorder r;
    test::RecordingMessages memo(r);
    EXPECT_EQ(identifyProgrammer(link, LinkVariant::Kb90, memo), IdentifyResult::NotFound);
    EXPECT_EQ(r.linesOf("memo:"),
              (Lines{"Number of VCOM ports found on the machine: 1",
                     "The programmer is not found or does not respond", kBusy0}));
}

// A ZIV found by identify, then pulled out while the window works with it.
class LostLink : public ::testing::Test {
protected:
    // Identify first finds the ZIV with Kb90, and the recorder is then cleared, so the tests see
    // only the lines that follow the loss.
    void SetUp() override {
        ASSERT_EQ(identifyProgrammer(link, LinkVariant::Kb90, messages), IdentifyResult::Ready);
        r.clear();
    }

    Lines reasons() const { return r.linesOf("reason:"); }

    // Members are initialised in declaration order: the link takes *s.driver, so s must stay
    // declared above link.
    sim::SimSetup s = simulate("identity=ENE_EDID_KB");
    ProgrammerLink link{*s.driver, link_settings::kMainBufferSize};
    Recorder r;
    ReasonMessages messages{r};
};

// After the unplug, each exchange must end within kSlack despite its 2000ms bound. The loss is
// reported once, at the first exchange, before that exchange's own memo line.
TEST_F(LostLink, EveryExchangeEndsAtOnceAndTheReasonComesOnceBeforeTheOperationsLine) {
    s.driver->unplug(0);
    const std::pair<const char*, std::function<bool()>> exchanges[] = {
        {"send and await a byte",
         [&] { return sendAndAwaitByte(link, 'v', kLongBound).has_value(); }},
        {"await exactly", [&] { return awaitExactly(link, 257, kLongBound); }},
        {"collect up to", [&] { return !collectUpTo(link, 16, kLongBound).empty(); }},
        {"queue status", [&] { return link.queueStatus(); }},
        {"drain", [&] { return drainTransmit(link, kLongBound); }},
    };
    for (const auto& [what, exchange] : exchanges) {
        SCOPED_TRACE(what);
        const auto start = Clock::now();
        EXPECT_FALSE(exchange());
        EXPECT_LT(since(start), kSlack);
        // The operation's own failure line, as a window writes it.
        messages.addLine(what);
    }
    const Lines lines = r.lines();
    // Six lines: one reason and the five memo lines added in the loop.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string("reason:") + kLinkLostReason);
    EXPECT_EQ(lines[1], "memo:send and await a byte");
    EXPECT_EQ(reasons().size(), 1u);
    EXPECT_EQ(link.failureReason(), kLinkLostReason);
}

// The puller unplugs 50ms into a 400ms wait; the wait must return false before 400ms plus slack
// and leave exactly one reason.
TEST_F(LostLink, UnpluggedDuringAWaitEndsItNoLaterThanItsBound) {
    constexpr auto kBound = 400ms;
    std::thread puller([this] {
        std::this_thread::sleep_for(50ms);
        s.driver->unplug(0);
    });
    const auto start = Clock::now();
    const bool arrived = link.waitForQueued(1, kBound);
    const auto took = since(start);
    puller.join();
    EXPECT_FALSE(arrived);
    EXPECT_LT(took, kBound + kSlack);
    EXPECT_EQ(reasons(), Lines{kLinkLostReason});
}

// A timed-out wait on a ZIV that is still plugged in records no reason, leaves failureReason
// empty, and queueStatus still succeeds.
TEST_F(LostLink, SilenceIsNoFailure) {
    EXPECT_FALSE(awaitExactly(link, 1, 50ms));
    EXPECT_TRUE(link.queueStatus());
    EXPECT_TRUE(r.lines().empty());
    EXPECT_EQ(link.failureReason(), "");
}

// Repeated failures after one loss give one reason. A new identify clears the old reason, and
// losing that open adds a second reason, two in all.
TEST_F(LostLink, EachOpenReportsItsOwnLoss) {
    // A second ZIV at index 1: the next identify finds it once the first is gone.
    s.driver->addDevice()->setPersonality(sim::makeFirmware(std::string(sim::kDefaultIdentity)));
    s.driver->unplug(0);
    EXPECT_FALSE(link.queueStatus());
    EXPECT_FALSE(link.queueStatus());
    EXPECT_EQ(reasons().size(), 1u);

    ASSERT_EQ(identifyProgrammer(link, LinkVariant::Kb90, messages), IdentifyResult::Ready);
    EXPECT_EQ(link.failureReason(), "") << "the new open starts without the old reason";
    EXPECT_TRUE(link.queueStatus());
    s.driver->unplug(0);
    EXPECT_FALSE(link.queueStatus());
    EXPECT_EQ(reasons(), (Lines{kLinkLostReason, kLinkLostReason}));
}

}  // namespace
}  // namespace ziv
