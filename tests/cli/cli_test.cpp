// ziv-cli as a program: its output lines and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/split_run.h"
#include "support/recorder.h"
#include "support/run_command.h"

namespace {

using ziv::test::CommandRun;
using ziv::test::runZivCli;

// Each case runs ziv-cli once and checks its exit status and standard output; a case with a null
// result is a usage error that prints no result line, and its reason on standard error is checked
// elsewhere.
TEST(ZivCli, CommandsOutputAndExitStatus) {
    // The directory has to outlive the loop, because the checks after it read Start_log.txt from
    // dir.path().
    ziv::test::ScopedTempDir dir;  // the start log lands here
    struct Case {
        const char* args;
        const char* out;
        int status;
        const char* result;  // what the result line says before the time; none after a usage error
    } cases[] = {
        {"--driver sim devices",
         "\nNumber of VCOM ports found on the machine: 1\n>>>\nOpen VCOM0\n"
         "FTDI DRIVER version -> 21218\nPROG version FW -> ENE_EDID_KB\n",
         0, "devices ok"},
        {"--sim identity=V42 identify", "V42\n", 0, "identify ok"},
        {"--sim silent identify", "The programmer is not found or does not respond\n", 1,
         "identify failed"},
        {"--driver sim start \"EDID lcd\"",
         "Current version of FW -> ENE_EDID_KB\nUser select -> EDID lcd\n"
         "Task window opens: TEDID_form\n",
         0, "start ok"},
        {"--sim devices=0 start \"EDID lcd\"", "error box: ZIV not connected to the USB port!\n", 1,
         "start failed"},
        {"--sim identity=M328_EPM240_v18 start ITE",
         "information box: Sorry. \nFor ZIV version 3 please use programm version 5.XX or "
         "higher!\n",
         1, "start failed"},
        // Why is on standard error (cli_usage_test.cpp).
        {"--driver sim start \"No such task\"", "", 2, nullptr},
        {"--driver nonsense devices", "", 2, nullptr},
        {"--sim bogus=1 devices", "", 2, nullptr},
        {"--sim devices=9999999 devices", "", 2, nullptr},
        {"--driver sim frobnicate", "", 2, nullptr},
    };
    for (const auto& c : cases) {
        const CommandRun r = runZivCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // With no result line to split off, the whole standard output is compared, and for these
        // cases it is empty.
        if (!c.result) {
            EXPECT_EQ(r.out, c.out) << c.args;
            continue;
        }
        // The memo lines before the result line must match exactly, but the result line goes
        // through isResultLine because it ends with a time that changes from run to run.
        const ziv::test::ResultSplit split = ziv::test::splitResultLine(r.out);
        EXPECT_EQ(split.body, c.out) << c.args;
        EXPECT_TRUE(ziv::test::isResultLine(split.result, c.result)) << c.args << "\n" << r.out;
    }
    // The console's Start writes the same start log as the window.
    const auto log = ziv::test::readLines(dir.path() / "Start_log.txt");
    // The log may hold other lines, so only that these two are present is checked; they come from
    // the successful "EDID lcd" Start case.
    EXPECT_NE(std::find(log.begin(), log.end(), "User select -> EDID lcd"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Go to application. End."), log.end());
}

// The system's reason goes to standard error; standard output keeps the window's lines.
TEST(ZivCli, ReasonsGoToStandardErrorAndNoAnsweringPortFails) {
    // Holds the file that standard error is sent to, so standard error is captured apart from
    // standard output and is not a terminal.
    ziv::test::ScopedTempDir dir;
    // The busy reason names the index given to noopen. With devices=2 and noopen=1, busy1 goes to
    // standard error while device 0 still answers, so the run exits 0.
    const std::string busy0 = "simulated device 0: busy (held by another program)\n";
    const std::string busy1 = "simulated device 1: busy (held by another program)\n";
    const std::string missing = "/nonexistent/ziv-tty: No such file or directory\n";
    const std::string notFound = "The programmer is not found or does not respond\n";
    const std::string count1 = "\nNumber of VCOM ports found on the machine: 1\n";
    struct Case {
        const char* args;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"--sim noopen=0 identify", notFound, busy0, 1},
        {"--driver serial:/nonexistent/ziv-tty identify", notFound, missing, 1},
        {"--sim identity=V42 identify", "V42\n", "", 0},
        {"--sim noopen=0 devices", count1, busy0, 1},
        {"--driver serial:/nonexistent/ziv-tty devices", count1, missing, 1},
        {"--sim devices=2,ziv=0,noopen=1 devices",
         "\nNumber of VCOM ports found on the machine: 2\n>>>\nOpen VCOM0\n"
         "FTDI DRIVER version -> 21218\nPROG version FW -> ENE_EDID_KB\n",
         busy1, 0},
        // Opened but silent: no system reason, and still nothing answered.
        {"--sim silent devices",
         count1 + ">>>\nOpen VCOM0\nFTDI DRIVER version -> 21218\nNo answer\n", "", 1},
        {"--sim devices=0 devices", "\nVCOM port is not found on the machine!\n", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ziv::test::SplitRun r = ziv::test::runZivCliSplit(c.args, dir.path() / "stderr.txt");
        const ziv::test::ResultSplit split = ziv::test::splitResultLine(r.out);
        EXPECT_EQ(split.body, c.out);
        // The command's name is the last word of args. For example, "--sim noopen=0 identify"
        // gives "identify", and with status 1 the expected result line is "identify failed".
        const std::string what = std::string(c.args).substr(std::string(c.args).rfind(' ') + 1);
        EXPECT_TRUE(
            ziv::test::isResultLine(split.result, what + (c.status == 0 ? " ok" : " failed")))
            << r.out;
        // Standard error must hold exactly the system's reason, or nothing when no open failed;
        // the silent device shows that no answer alone adds no reason.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(ZivCli, HelpDocumentsCommandsDriversAndSimulatorOptions) {
    const CommandRun r = runZivCli("--help");
    EXPECT_EQ(r.status, 0);
    // Each word only has to appear somewhere in the help text, so its order and layout are not
    // checked.
    for (const char* word : {"devices", "identify", "start TASK", "ZIV_DRIVER", "serial:PATH",
                             "libftdi", "identity=TEXT", "noopen=I", "--quiet", "--progress",
                             "result: WHAT ok|failed|interrupted"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
