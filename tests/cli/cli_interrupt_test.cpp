// Ctrl+C while ziv-cli waits on a silent or busy ZIV: the first signal ends the wait within
// half a second through the operation's failure path, which says the operator stopped it;
// a second signal quits at once, still with its result line.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/recorder.h"
#include "support/run_command.h"

namespace {

using ziv::test::CommandRun;
using ziv::test::readLines;
using ziv::test::runCommand;

constexpr int kStopWithinMs = 500;

// Runs ziv-cli in the background, sends `signals` (a shell list of kill commands) once it is
// well into its wait, and prints its exit status and the milliseconds from the first signal
// to its end. Under the thread sanitizer the tool would sleep a second of its own at exit.
CommandRun interrupt(const std::string& args, const std::string& signals) {
    return runCommand("(TSAN_OPTIONS=\"$TSAN_OPTIONS:atexit_sleep_ms=0\" " +
                      std::string(ZIV_BIN_DIR) + "/ziv-cli " + args +
                      " >out.txt 2>err.txt & pid=$!; sleep 0.8; t0=$(date +%s%N); " + signals +
                      "; wait $pid; s=$?; echo $s $(( ($(date +%s%N) - t0) / 1000000 )))");
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ZivCliInterrupt, FirstSignalEndsEveryLongWaitAndSaysTheOperatorStoppedIt) {
    struct Case {
        const char* args;
        const char* what;
        const char* blamed;  // the hardware's failure line, which must not appear
    } cases[] = {
        {"--sim identity=V42,mecbusyforever mec erase", "mec erase",
         "Потеряна связь с MEC16 (E104)"},
        {"--sim identity=NPCE,npcesilent=erase:1 npce write image.bin", "npce write",
         "** Lost contact with the chip or ERROR timeout **"},
        {"--sim identity=NPCE,npcesilent=read:5 npce read dump.bin", "npce read",
         "ERROR timeout. Corrupted data !? "},
        {"--sim identity=NUV_EPM240,nuvsilent=read:5 nuvjtag read dump.bin", "nuvjtag read",
         "!!! No answer from the programmer or timeout. Break. !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ziv::test::ScopedTempDir dir;
        std::ofstream("image.bin", std::ios::binary) << std::string(1024, 'x');
        const CommandRun r = interrupt(c.args, "kill -INT $pid");
        int status = -1;
        int tookMs = -1;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "%d %d", &status, &tookMs), 2) << r.out;
        EXPECT_EQ(status, 1);
        EXPECT_LT(tookMs, kStopWithinMs);
        const auto out = readLines("out.txt");
        EXPECT_TRUE(hasLine(out, "Stopped by the operator.")) << ::testing::PrintToString(out);
        EXPECT_FALSE(hasLine(out, c.blamed));
        for (const std::string& line : out) {
            EXPECT_EQ(line.find("protocol error"), std::string::npos) << line;
            EXPECT_EQ(line.find("MB powered?"), std::string::npos) << line;
        }
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().rfind(std::string("result: ") + c.what + " interrupted", 0), 0u)
            << out.back();
    }
}

TEST(ZivCliInterrupt, SecondSignalQuitsAtOnceWithItsResultLine) {
    ziv::test::ScopedTempDir dir;
    const CommandRun r =
        interrupt("--sim identity=V42,mecbusyforever mec erase", "kill -INT $pid; kill -TERM $pid");
    int status = -1;
    int tookMs = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%d %d", &status, &tookMs), 2) << r.out;
    EXPECT_EQ(status, 1);
    EXPECT_LT(tookMs, kStopWithinMs);
    const auto out = readLines("out.txt");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().rfind("result: mec erase interrupted", 0), 0u) << out.back();
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](const std::string& l) { return l.rfind("result: ", 0) == 0; }),
              1);
}

}  // namespace
