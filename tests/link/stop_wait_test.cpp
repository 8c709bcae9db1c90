// The operation's stop request ends every exchange's wait on a silent ZIV within a slice,
// however long its bound; what the ZIV already answered still counts.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include "link/exchanges.h"
#include "link/identify.h"
#include "sim/sim_config.h"
#include "support/recorder.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kLongBound = 10s;
constexpr auto kStopWithin = 500ms;

sim::SimSetup simulate(const std::string& options) {
    sim::SimSetup setup;
    std::string error;
    EXPECT_TRUE(sim::buildSimulation(options, setup, error)) << error;
    return setup;
}

class StoppedLink : public ::testing::Test {
protected:
    void SetUp() override {
        test::RecordingMessages messages(r);
        ASSERT_EQ(identifyProgrammer(link, LinkVariant::Npce, messages), IdentifyResult::Ready);
        link.watch(stop.get_token());
    }

    sim::SimSetup s = simulate("identity=NPCE,npcesilent=read:1");
    test::Recorder r;
    ProgrammerLink link{*s.driver, 512};
    std::stop_source stop;
};

TEST_F(StoppedLink, EveryExchangeEndsSoonAfterTheStop) {
    // The ZIV falls silent at the first block read: each exchange waits for silence.
    const std::pair<const char*, std::function<bool()>> exchanges[] = {
        {"send and await a byte",
         [&] { return sendAndAwaitByte(link, 'r', kLongBound).has_value(); }},
        {"await exactly", [&] { return awaitExactly(link, 512, kLongBound); }},
        {"collect up to", [&] { return !collectUpTo(link, 2, kLongBound).empty(); }},
        {"receive some", [&] { return receiveSome(link, 16, Clock::now() + kLongBound) > 0; }},
    };
    for (const auto& [what, exchange] : exchanges) {
        SCOPED_TRACE(what);
        link.purge();
        stop = std::stop_source();
        link.watch(stop.get_token());
        std::thread stopper([this] {
            std::this_thread::sleep_for(150ms);
            stop.request_stop();
        });
        const auto start = Clock::now();
        const bool answered = exchange();
        const auto took = Clock::now() - start;
        stopper.join();
        EXPECT_FALSE(answered);
        EXPECT_LT(took, 150ms + kStopWithin);
        EXPECT_TRUE(link.stopRequested());
        // A stopped wait is no failure of the device.
        EXPECT_EQ(link.failureReason(), "");
    }
}

TEST_F(StoppedLink, AnswerAlreadyThereStillCountsAfterTheStop) {
    link.sendByte('Z');
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
    const auto start = Clock::now();
    EXPECT_TRUE(awaitExactly(link, 4, kLongBound));
    EXPECT_FALSE(awaitExactly(link, 1, kLongBound));
    EXPECT_LT(Clock::now() - start, 100ms);
}

}  // namespace
}  // namespace ziv
