// End to end: ziv-sim serves a simulated ZIV on a pseudo-terminal and the serial backend
// reaches it through the operating system's tty layer, as the programs do with
// ZIV_DRIVER=serial:PATH.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drivers/serial_driver.h"
#include "link/exchanges.h"
#include "link/identify.h"
#include "link/programmer_link.h"
#include "support/run_command.h"
#include "support/ziv_sim_process.h"

namespace ziv {
namespace {

using test::ZivSimProcess;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Both bounds come from ZivSimProcess so these tests wait as long as its own helpers do.
constexpr auto kStartBound = ZivSimProcess::kStartBound;
constexpr auto kExitBound = ZivSimProcess::kExitBound;
// Used as both the read and the write timeout in configureDevice. The timing checks below measure
// against it.
constexpr auto kLinkTimeout = 300ms;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Keeps every line the link reports, in order, so a test can compare the whole sequence.
struct RecordedMessages final : LinkMessages {
    void addLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A configured device on the pseudo-terminal that `sim` serves.
struct SimLink {
    // Failures here are recorded without ending the test, so construction always completes. If
    // open fails, device stays null and configuration is skipped; each test then asserts on
    // link.device before using it.
    explicit SimLink(ZivSimProcess& sim) {
        const std::string path = sim.firstLine();
        EXPECT_EQ(path.rfind("/dev/", 0), 0u) << "ziv-sim printed '" << path << "'";
        driver = makeSerialDriver({path});
        EXPECT_EQ(driver->open(0, device), FtStatus::Ok);
        if (!device)
            return;
        // Each of the four configuration steps must report success.
        const ConfigureResult c = configureDevice(*device, kLinkTimeout, kLinkTimeout);
        EXPECT_TRUE(c.reset && c.baudRate && c.dataCharacteristics && c.timeouts);
        EXPECT_EQ(device->setLatencyTimer(link_settings::kLatencyTimerMs), FtStatus::Ok);
    }

    // Writes the one request byte, then makes a single read of up to answerMax bytes. The answer
    // is trimmed to the count actually received, so a short answer comes back only after the read
    // timeout.
    Bytes ask(std::uint8_t request, std::uint32_t answerMax) {
        std::uint32_t n = 0;
        EXPECT_EQ(device->write(&request, 1, n), FtStatus::Ok);
        EXPECT_EQ(n, 1u);
        Bytes answer(answerMax);
        EXPECT_EQ(device->read(answer.data(), answerMax, n), FtStatus::Ok);
        answer.resize(n);
        return answer;
    }

    std::unique_ptr<FtdiDriver> driver;
    std::unique_ptr<FtdiDevice> device;
};

TEST(ZivSimPty, IdentityRequestIsAnsweredThroughTheSerialBackend) {
    ZivSimProcess sim({"identity=ENE_EDID_KB"});
    SimLink link(sim);
    ASSERT_TRUE(link.device);
    // The clock starts after setup, so only the exchange itself is timed.
    const auto start = Clock::now();
    const Bytes answer = link.ask(link_settings::kIdentityRequest, 32);
    const auto took = since(start);
    EXPECT_EQ(identityFromBytes(answer), "ENE_EDID_KB");
    // Fewer than 32 bytes: the read waits out its timeout, and not much longer.
    EXPECT_GE(took, kLinkTimeout - 5ms);
    EXPECT_LT(took, kLinkTimeout + 300ms);
}

TEST(ZivSimPty, ControlBytesCrossThePseudoTerminalUnchanged) {
    // The identity puts NUL, 0xFF and several control bytes between 'A' and 'Z'. Getting all
    // twelve back unchanged shows the tty passes them through raw, with none translated or
    // swallowed.
    ZivSimProcess sim({"--sim", R"(identity=A\x00\x03\x04\x0a\x0d\x11\x13\x1a\x7f\xffZ)"});
    SimLink link(sim);
    ASSERT_TRUE(link.device);
    const Bytes expected = {'A', 0x00, 0x03, 0x04, 0x0a, 0x0d, 0x11, 0x13, 0x1a, 0x7f, 0xff, 'Z'};
    EXPECT_EQ(link.ask(link_settings::kIdentityRequest, 32), expected);
}

TEST(ZivSimPty, AnswerLongerThanTheReadLeavesTheRestQueued) {
    ZivSimProcess sim({"junk"});  // a 40-byte answer
    SimLink link(sim);
    ASSERT_TRUE(link.device);
    const auto start = Clock::now();
    // Asking for 32 bytes of a 40-byte answer fills the read, so it returns without waiting for
    // the timeout. The other 8 bytes stay in the receive queue.
    EXPECT_EQ(link.ask(link_settings::kIdentityRequest, 32).size(), 32u);
    EXPECT_LT(since(start), kLinkTimeout) << "a full read must not wait for the timeout";
    // The 8 leftover bytes may still be on their way through the tty, so the test waits for them
    // before reading the queue count.
    ASSERT_TRUE(link.device->waitForQueued(8, 1000ms));
    QueueStatus status;
    ASSERT_EQ(link.device->getStatus(status), FtStatus::Ok);
    EXPECT_EQ(status.receiveQueue, 8u);
}

TEST(ZivSimPty, IdentifyProgrammerThroughThePseudoTerminal) {
    // A single pseudo-terminal is configured, so the port count line always ends in 1.
    const std::string count = std::string(link_text::kPortCount) + "1";
    const std::string version = std::string(link_text::kVersionFw);
    struct Case {
        const char* options;
        LinkVariant variant;
        IdentifyResult expected;
        std::vector<std::string> lines;
    };
    // The variant is what the caller wants, and the identity is what the simulator answers. A
    // match gives Ready. An NPCE answer to a Kb90 request gives WrongFirmware and the
    // firmware-update text. A silent simulator gives NotFound with no version line at all.
    const Case cases[] = {
        {"identity=ENE_EDID_KB",
         LinkVariant::Kb90,
         IdentifyResult::Ready,
         {count, version + "ENE_EDID_KB", std::string(link_text::kInstalled)}},
        {"identity=NPCE",
         LinkVariant::Npce,
         IdentifyResult::Ready,
         {count, version + "NPCE", std::string(link_text::kInstalled)}},
        {"identity=NPCE",
         LinkVariant::Kb90,
         IdentifyResult::WrongFirmware,
         {count, version + "NPCE", std::string(link_text::kUpdateFirmware)}},
        {"silent",
         LinkVariant::Kb90,
         IdentifyResult::NotFound,
         {count, std::string(link_text::kNotFound)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ZivSimProcess sim({c.options});
        const std::string path = sim.firstLine();
        auto driver = makeSerialDriver({path});
        ProgrammerLink link(*driver, link_settings::kMainBufferSize);
        // Twice: the port must be free again once the first identify has closed it.
        for (int round = 0; round < 2; ++round) {
            RecordedMessages messages;
            EXPECT_EQ(identifyProgrammer(link, c.variant, messages), c.expected);
            EXPECT_EQ(messages.lines, c.lines);
            // The link is left open only on Ready. Closing it each round lets the second identify
            // open the port again.
            EXPECT_EQ(link.isOpen(), c.expected == IdentifyResult::Ready);
            link.close();
        }
    }
}

// Holding the port open first makes the serial driver refuse the identify's own open. The identify
// then reports NotFound, adding a line that names the path as busy.
TEST(ZivSimPty, PortHeldByAnotherOpenIsNamedBusy) {
    ZivSimProcess sim({"identity=ENE_EDID_KB"});
    const std::string path = sim.firstLine();
    auto driver = makeSerialDriver({path});
    std::unique_ptr<FtdiDevice> holder;
    ASSERT_EQ(driver->open(0, holder), FtStatus::Ok);
    const std::string busy = path + ": busy (held by another program)";

    ProgrammerLink link(*driver, link_settings::kMainBufferSize);
    RecordedMessages messages;
    EXPECT_EQ(identifyProgrammer(link, LinkVariant::Kb90, messages), IdentifyResult::NotFound);
    EXPECT_EQ(messages.lines, (std::vector<std::string>{std::string(link_text::kPortCount) + "1",
                                                        std::string(link_text::kNotFound), busy}));

    // ziv-cli says the same on standard error, leaving standard output as it was.
    const test::CommandRun cli =
        test::runCommand(std::string(ZIV_BIN_DIR) + "/ziv-cli --driver serial:" + path +
                         " identify 2>&1 >/dev/null");
    EXPECT_EQ(cli.out, busy + "\n");
    EXPECT_EQ(cli.status, 1);
}

TEST(ZivSimPty, KilledZivSimIsALinkLostOnceAndAPortGoneAtTheNextOpen) {
    ZivSimProcess sim({"identity=ENE_EDID_KB"});
    const std::string path = sim.firstLine();
    auto driver = makeSerialDriver({path});
    ProgrammerLink link(*driver, link_settings::kMainBufferSize);
    RecordedMessages messages;
    ASSERT_EQ(identifyProgrammer(link, LinkVariant::Kb90, messages), IdentifyResult::Ready);
    messages.lines.clear();

    // SIGKILL gives ziv-sim no chance to close anything, so the pseudo-terminal disappears under
    // the open link.
    sim.signal(SIGKILL);
    ASSERT_TRUE(sim.waitExit(kExitBound));
    constexpr auto kBound = 2000ms;
    const auto start = Clock::now();
    // Both exchanges have 2000 ms bounds, yet both must fail well within kLinkTimeout. The loss is
    // reported only once, as a single kLinkLostReason line, even though two exchanges failed.
    EXPECT_FALSE(sendAndAwaitByte(link, 'v', kBound));
    EXPECT_FALSE(awaitExactly(link, 257, kBound));
    EXPECT_LT(since(start), kLinkTimeout) << "a lost link ends the exchanges at once";
    EXPECT_EQ(messages.lines, std::vector<std::string>{kLinkLostReason});

    RecordedMessages next;
    // The pseudo-terminal's path no longer exists, so the open error names it with the system's
    // text.
    EXPECT_EQ(identifyProgrammer(link, LinkVariant::Kb90, next), IdentifyResult::NotFound);
    EXPECT_EQ(next.lines, (std::vector<std::string>{std::string(link_text::kPortCount) + "1",
                                                    std::string(link_text::kNotFound),
                                                    path + ": No such file or directory"}));
}

TEST(ZivSimPty, ZivSimEndsOnEveryStopRequest) {
    // untilEof is passed on to ZivSimProcess. A zero signal selects closing standard input as the
    // stop request.
    struct Case {
        const char* what;
        bool untilEof;
        int signal;  // 0: close standard input instead
    };
    const Case cases[] = {
        {"end of input", true, 0},
        {"SIGTERM", false, SIGTERM},
        {"SIGINT", false, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZivSimProcess sim({"identity=V42"}, c.untilEof);
        // A printed path shows the simulator is already serving before it is asked to stop.
        ASSERT_FALSE(sim.firstLine().empty());
        if (c.signal)
            sim.signal(c.signal);
        else
            sim.closeInput();
        ASSERT_TRUE(sim.waitExit(kExitBound));
        // Every stop request must end in a normal exit with status 0, not a death by signal.
        EXPECT_TRUE(WIFEXITED(sim.exitStatus()));
        EXPECT_EQ(WEXITSTATUS(sim.exitStatus()), 0);
    }
}

TEST(ZivSimPty, WithoutUntilEofClosedInputDoesNotEndIt) {
    ZivSimProcess sim({"identity=V42"}, false);
    ASSERT_FALSE(sim.firstLine().empty());
    sim.closeInput();
    // Without until-eof, closed input is no stop request, so the process must still be running
    // after 300 ms.
    EXPECT_FALSE(sim.waitExit(300ms));
}

// Each bad command line must exit with status 2 and print nothing on standard output, since no
// pseudo-terminal is ever made. --help exits with 0 and shows the option text.
TEST(ZivSimPty, CommandLineIsCheckedBeforeServing) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* outputContains;  // on standard output
    };
    const Case cases[] = {
        {{"--help"}, 0, "identity=TEXT"},
        {{"frobnicate=1"}, 2, ""},
        {{"--no-such-flag"}, 2, ""},
        {{"--sim"}, 2, ""},
        {{"devices=0"}, 2, ""},
        // A machine no bench has is refused before anything is built.
        {{"devices=9999999"}, 2, ""},
        {{"--sim", "kb_scan=1,reset=99999999"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        ZivSimProcess sim(c.args, false);
        // Collects standard output until the process ends or the start bound passes.
        const std::string out = sim.allOutput(kStartBound);
        ASSERT_TRUE(sim.waitExit(kExitBound));
        ASSERT_TRUE(WIFEXITED(sim.exitStatus()));
        EXPECT_EQ(WEXITSTATUS(sim.exitStatus()), c.exitCode);
        // An empty outputContains means the output must be empty.
        if (*c.outputContains) {
            EXPECT_NE(out.find(c.outputContains), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "") << "nothing is served, so no path is printed";
        }
    }
}

}  // namespace
}  // namespace ziv
