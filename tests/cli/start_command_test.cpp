// ziv-cli start: the whole firmware check and update against the simulated ZIV, with the
// demo images that the build puts beside the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/demo_images.h"
#include "support/recorder.h"
#include "support/run_command.h"

namespace ziv {
namespace {

using test::CommandRun;
using test::runCommand;

CommandRun runCli(const std::string& simOptions, const std::string& task) {
    return runCommand(std::string("'") + ZIV_BIN_DIR + "/ziv-cli' --sim '" + simOptions +
                      "' start '" + task + "' 2>&1");
}

TEST(CliStart, RunsTheCheckAndUpdateAndExitsZeroOnlyWhenTheTaskWindowOpens) {
    test::ScopedTempDir dir;
    struct Case {
        const char* options;
        const char* task;
        int status;
        const char* lastLine;
    } cases[] = {
        {"identity=ENE_EDID_KB", "EDID lcd", 0, "Task window opens: TEDID_form"},
        {"identity=NPCE", "ITE", 0, "Task window opens: TITE_FORM"},
        {"silent,reset=100", "MEC jtag", 0, "Task window opens: TMEC16_Form"},
        {"identity=M328_EPM240_v18,reset=100", "MEC jtag", 0, "Task window opens: TMEC16_Form"},
        {"identity=V42,refuse=0", "NUVOTON jtag", 1, "Flashing M88 error!"},
        {"identity=V42,greeting=16", "ITE", 1,
         "You did not press the reset button or error response BOOT_loader"},
    };
    for (const auto& c : cases) {
        const CommandRun run = runCli(c.options, c.task);
        EXPECT_EQ(run.status, c.status) << c.options << "\n" << run.out;
        // The last line before the result line that ends every operation.
        const test::ResultSplit split = test::splitResultLine(run.out);
        EXPECT_TRUE(test::isResultLine(split.result, c.status == 0 ? "start ok" : "start failed"))
            << c.options << "\n"
            << run.out;
        const auto end = split.body.find_last_not_of('\n');
        const auto start = split.body.rfind('\n', end);
        EXPECT_EQ(split.body.substr(start == std::string::npos ? 0 : start + 1,
                                    end - (start == std::string::npos ? 0 : start + 1) + 1),
                  c.lastLine)
            << c.options << "\n"
            << run.out;
    }
}

// After an update ziv-cli asks the ZIV again, since no task window will: a ZIV that came
// back without the task's firmware fails the start, and standard error says why. ziv-cli
// runs from a folder of its own, so that the images beside it can be made wrong.
TEST(CliStart, AfterAnUpdateTheZivMustAnswerWithTheTasksFirmware) {
    test::ScopedTempDir dir;
    std::filesystem::copy_file(std::string(ZIV_BIN_DIR) + "/ziv-cli", dir.path() / "ziv-cli");
    struct Case {
        const char* options;
        const char* task;
        const char* file;
        const char* carries;  // the identity the image brings; empty: none, the ZIV stays put
        int status;
        std::string error;
    } cases[] = {
        {"identity=NPCE", "ITE", "ITE2_PROJ_M88.hex", "ITE2_PROJ_M88", 0, ""},
        {"identity=NPCE", "ITE", "ITE2_PROJ_M88.hex", "M88_NPCE288", 1,
         "ziv-cli: after the update the ZIV runs \"M88_NPCE288\", not the firmware for \"ITE\" "
         "(\"ITE2\")"},
        {"identity=V42", "EDID lcd", "ENE_EDID_KB.hex", "", 1,
         "ziv-cli: after the update the ZIV does not answer (FTDI found, ERROR answer), so the "
         "firmware for \"EDID lcd\" (\"ENE_EDID_KB\") is not running"},
        {"identity=M328_EPM240_v18,reset=100", "MEC jtag", "M328_EPM240_v19.vss", "M328_EPM240_v18",
         1,
         "ziv-cli: after the update the ZIV runs \"M328_EPM240_v18\", not the firmware for \"MEC "
         "jtag\" (\"M328_EPM240_v19\")"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> image = std::string(c.carries).empty()
                                              ? std::vector<std::uint8_t>(300, 0x5A)
                                              : sim::demoImageBytes(c.carries, 300);
        const bool hex = std::string(c.file).ends_with(".hex");
        const std::string content =
            hex ? sim::intelHexText(image) : std::string(image.begin(), image.end());
        std::ofstream(dir.path() / c.file, std::ios::binary) << content;
        const auto errors = dir.path() / "stderr.txt";
        const CommandRun run =
            runCommand("'" + (dir.path() / "ziv-cli").string() + "' --sim '" + c.options +
                       "' start '" + c.task + "' 2>'" + errors.string() + "'");
        EXPECT_EQ(run.status, c.status) << c.options << "\n" << run.out;
        const auto errorLines = test::readLines(errors);
        EXPECT_EQ(errorLines,
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
            << c.options;
        // The task window is announced only for the right firmware.
        EXPECT_EQ(run.out.find("Task window opens: ") != std::string::npos, c.status == 0)
            << c.options << "\n"
            << run.out;
    }
}

// A port that would not open: standard output keeps the update window's lines, standard
// error gets the system's reason once, and the start log names it after Start's open.
TEST(CliStart, TheReasonGoesToStandardErrorAndTheStartLog) {
    test::ScopedTempDir dir;
    using Lines = std::vector<std::string>;
    const std::string busy0 = "simulated device 0: busy (held by another program)";
    const std::string busy1 = "simulated device 1: busy (held by another program)";
    struct Case {
        const char* options;
        const char* task;
        int status;
        Lines out;  // empty: not compared (a whole update)
        Lines err;
        Lines logTail;
    } cases[] = {
        {"noopen=0",
         "ITE",
         1,
         {"Current version of FW -> FTDI found, ERROR answer", "User select -> ITE",
          "*** PLEASE PUSH RESET BUTTON ! ***",
          "You did not press the reset button or error response BOOT_loader"},
         {busy0},
         {"ERROR FT_Open", "NOT ANSWER ", busy0, "ReadThread_UPD start ... "}},
        // The ZIV answered: another device's refusal is nobody's concern.
        {"devices=2,ziv=0,noopen=1",
         "EDID lcd",
         0,
         {"Current version of FW -> ENE_EDID_KB", "User select -> EDID lcd",
          "Task window opens: TEDID_form"},
         {},
         {"ENE_EDID_KB", "FT_SetLatencyTimer OK", "ReadThread_UPD start ... ",
          "User select -> EDID lcd", "Go to application. End."}},
        // A ZIV silent in its bootloader is no failure: only the refusal of the other device
        // is logged, and the update goes on.
        {"devices=2,silent,reset=100,noopen=1",
         "EDID lcd",
         0,
         {},
         {},
         {"Read answer version bytes -> 0", "NOT ANSWER ", busy1, "ReadThread_UPD start ... ",
          "User select -> EDID lcd", "Go to application. End."}},
    };
    const auto errors = dir.path() / "stderr.txt";
    const auto startLog = dir.path() / "Start_log.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::filesystem::remove(startLog);
        const CommandRun run =
            runCommand(std::string("'") + ZIV_BIN_DIR + "/ziv-cli' --sim '" + c.options +
                       "' start '" + c.task + "' 2>'" + errors.string() + "'");
        EXPECT_EQ(run.status, c.status) << run.out;
        const test::ResultSplit split = test::splitResultLine(run.out);
        EXPECT_TRUE(test::isResultLine(split.result, c.status == 0 ? "start ok" : "start failed"))
            << run.out;
        if (!c.out.empty()) {
            Lines out;
            std::istringstream text(split.body);
            for (std::string line; std::getline(text, line);) out.push_back(line);
            EXPECT_EQ(out, c.out);
        }
        EXPECT_EQ(test::readLines(errors), c.err);
        const auto log = test::readLines(startLog);
        ASSERT_GE(log.size(), c.logTail.size());
        EXPECT_EQ(Lines(log.end() - static_cast<std::ptrdiff_t>(c.logTail.size()), log.end()),
                  c.logTail);
    }
}

// The same check and update through ziv-sim's pseudo-terminal and the serial backend.
TEST(CliStart, ThroughZivSimOnAPseudoTerminal) {
    test::ScopedTempDir dir;
    const std::string bin = ZIV_BIN_DIR;
    const std::string script = "coproc SIM { exec '" + bin +
                               "/ziv-sim' --until-eof identity=NPCE; }\n"
                               "read -r path <&\"${SIM[0]}\"\n"
                               "'" +
                               bin +
                               "/ziv-cli' --driver \"serial:$path\" start ITE\n"
                               "status=$?\n"
                               "exec {SIM[1]}>&-\n"
                               "wait \"$SIM_PID\"\n"
                               "exit $status\n";
    const auto file = dir.path() / "run.sh";
    std::ofstream(file) << script;
    const CommandRun run = runCommand("bash '" + file.string() + "' 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("BOOT M88 connected - BOOT_M88_V2 \nUpdate firmware ... \n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Exit from BOOT and RUN ... \nTask window opens: TITE_FORM\n"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace ziv
