// ziv-cli's progress and result lines as a technician and a script meet them: standard output
// keeps the memo lines, whatever standard error is; a terminal shows every gauge of every
// family.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/split_run.h"
#include "support/recorder.h"
#include "support/run_command.h"

namespace ziv {
namespace {

using test::ResultSplit;
using test::SplitRun;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The time lines carry the clock; the rest is the window's memo as it was.
std::vector<std::string> withoutTimes(const std::string& text) {
    std::vector<std::string> lines = linesOf(text);
    for (std::string& line : lines)
        if (line.starts_with("Current time  "))
            line = "Current time  …";
    return lines;
}

TEST(CliProgress, ScriptsSeeTheMemoLinesAndOneResultLine) {
    test::ScopedTempDir dir;
    const auto err = dir.path() / "stderr.txt";
    const std::vector<std::string> memo = {
        "Number of VCOM ports found on the machine: 1",
        "Version FW -> ENE_EDID_KB",
        "Communication with programmer installed.",
        "Communication with KB90XX installed.",
        "Embedded Debug Version ID = 12",
        "Save the file: ",
        (dir.path() / "dump.bin").string(),
        "Reading KB90XX ...",
        "Current time  …",
        "Reading completed successfully.",
        "Current time  …",
    };
    const std::string read = "--driver sim kb90 read dump.bin";

    // Standard error is a file: nothing is printed there, standard output is the memo.
    const SplitRun plain = test::runZivCliSplit(read, err);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    const ResultSplit split = test::splitResultLine(plain.out);
    EXPECT_EQ(withoutTimes(split.body), memo);
    EXPECT_TRUE(test::isResultLine(split.result, "kb90 read ok, dump.bin 131072 bytes"))
        << plain.out;

    // --progress for a log: the same standard output, and a plain line at each tenth.
    const SplitRun logged = test::runZivCliSplit(read + " --progress", err);
    EXPECT_EQ(logged.status, 0);
    EXPECT_EQ(withoutTimes(test::splitResultLine(logged.out).body), memo);
    std::vector<std::string> tenths;
    for (const std::string& line : linesOf(logged.err)) tenths.push_back(line.substr(0, 12));
    EXPECT_EQ(tenths,
              (std::vector<std::string>{
                  "reading  10%", "reading  20%", "reading  30%", "reading  40%", "reading  50%",
                  "reading  60%", "reading  70%", "reading  80%", "reading  90%", "reading 100%"}))
        << logged.err;
    EXPECT_EQ(logged.err.find('\r'), std::string::npos);

    // --quiet: the result line alone, for a success; a failure says why on standard error
    // first, with the last memo line that told something (not a time, not the partial dump,
    // not the link closing), unless an error box on standard output has said it.
    struct Quiet {
        std::string args;
        int status;
        const char* out;  // before the result line
        const char* result;
        const char* err;
    } quiet[] = {
        {read + " --quiet", 0, "", "kb90 read ok, dump.bin 131072 bytes", ""},
        {"--quiet --sim kb90lost=read:3 kb90 read fresh.bin", 1, "",
         "kb90 read failed, fresh.bin.partial 768 bytes",
         "!!! Lost Communication with ENE or timeout !!! \n"},
        // The dump already there is left as it was; the result names what this run read.
        {"--quiet --sim kb90lost=read:2 kb90 read dump.bin", 1, "",
         "kb90 read failed, dump.bin.partial 512 bytes",
         "!!! Lost Communication with ENE or timeout !!! \n"},
        {"--quiet --sim kb90nochip kb90 read nothing.bin", 1, "",
         "kb90 read failed, nothing.bin absent", "Motherboard is connected / powered ?\n"},
        {"--quiet --driver sim npce read q.bin", 1, "", "npce read failed, q.bin absent",
         "It is necessary to update the firmware programmer!\n"},
        {"--quiet --sim identity=V42,mecnotarget mec erase", 1, "", "mec erase failed",
         "Потеряна связь с MEC16 (E100)\n"},
        {"--quiet --sim identity=ITE2 ite read i.bin --entry 4 --reverse", 1, "",
         "ite read failed, i.bin absent",
         "The reverse cable correction was not made: no settings sent.\n"},
        {"--quiet --driver sim kb90 write missing.bin", 1,
         "error box: Error open file!\nmissing.bin: No such file or directory\n",
         "kb90 write failed, missing.bin absent", ""},
        {"--quiet --sim noopen=0 identify", 1, "", "identify failed",
         "simulated device 0: busy (held by another program)\n"
         "The programmer is not found or does not respond\n"},
        {"--quiet --sim identity=V42 identify", 0, "V42\n", "identify ok", ""},
    };
    for (const auto& q : quiet) {
        SCOPED_TRACE(q.args);
        const SplitRun r = test::runZivCliSplit(q.args, err);
        EXPECT_EQ(r.status, q.status);
        const ResultSplit s = test::splitResultLine(r.out);
        EXPECT_EQ(s.body, q.out);
        EXPECT_TRUE(test::isResultLine(s.result, q.result)) << r.out;
        EXPECT_EQ(r.err, q.err);
    }
}

// What a row of a terminal shows at the end: the last redraw of a progress row, without the
// carriage return the terminal adds to each newline.
struct Screen {
    std::vector<std::string> progressRows;  // their text up to the bar
    std::vector<std::string> sharedRows;    // a progress row that began with something else
};

Screen readScreen(const std::string& typescript) {
    Screen screen;
    for (std::string row : linesOf(typescript)) {
        if (row.ends_with('\r'))
            row.pop_back();
        const auto redraw = row.rfind('\r');
        if (redraw == std::string::npos)
            continue;
        if (row.front() != '\r')
            screen.sharedRows.push_back(row);
        std::string last = row.substr(redraw + 1);
        if (last.starts_with("\033[K"))
            last.erase(0, 3);
        screen.progressRows.push_back(last.substr(0, last.find(" [")));
    }
    return screen;
}

// Every operation that drives a window's gauge shows it on a terminal, one row per phase.
TEST(CliProgress, EveryGaugeOfEveryFamilyShowsOnATerminal) {
    if (test::runCommand("command -v script >/dev/null").status != 0)
        GTEST_SKIP() << "script (Debian package bsdutils) is not installed";
    test::ScopedTempDir dir;
    struct Case {
        const char* args;
        std::vector<std::string> rows;
        int status = 0;  // script -e passes the tool's on
    } cases[] = {
        {"--driver sim kb90 read f.bin", {"reading 100%"}},
        {"--driver sim kb90 write f.bin", {"writing 100%", "verifying 100%"}},
        {"--sim identity=NPCE npce read f.bin", {"reading 100%"}},
        {"--sim identity=NPCE npce write f.bin", {"writing 100%", "verifying 100%"}},
        {"--sim identity=M328_EPM240_v19 mec read m.bin", {"reading 100%"}},
        {"--sim identity=M328_EPM240_v19 mec write m.bin", {"writing 100%"}},
        {"--sim identity=NUV_EPM240 nuvjtag read f.bin", {"sending vectors 100%", "reading 100%"}},
        {"--sim identity=NUV_EPM240 nuvjtag write f.bin",
         {"sending vectors 100%", "erasing 100%", "writing 100%"}},
        {"--sim identity=ITE2 ite read i.bin --entry 1", {"reading 100%"}},
        {"--sim identity=ITE2 ite write i.bin --entry 1",
         {"erasing 100%", "writing 100%", "verifying 100%"}},
        {"--sim identity=ITE2,itechip=8580 ite write i.bin --entry 1",
         {"blank check 100%", "writing 100%", "verifying 100%"}},
        {"--sim identity=V42,reset=100 start ITE", {"updating the ZIV 100%"}},
        {"--sim identity=M328_EPM240_v18,reset=100 start 'MEC jtag'", {"updating the ZIV 100%"}},
        // A lost link ends the row where the gauge stood: block 3 of 512.
        {"--sim kb90lost=read:3 kb90 read lost.bin", {"reading   0%"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const test::CommandRun run =
            test::runCommand("COLUMNS=100 script -qec \"'" + std::string(ZIV_BIN_DIR) +
                             "/ziv-cli' " + c.args + "\" /dev/null");
        EXPECT_EQ(run.status, c.status) << run.out;
        const Screen screen = readScreen(run.out);
        EXPECT_EQ(screen.progressRows, c.rows) << run.out;
        EXPECT_EQ(screen.sharedRows, std::vector<std::string>{}) << run.out;
        // Each redraw keeps a column free (the typescript ends its rows with "\r\n").
        for (const std::string& row : linesOf(run.out)) {
            std::istringstream redraws(row);
            for (std::string drawn; std::getline(redraws, drawn, '\r');) {
                if (drawn.starts_with("\033[K"))
                    drawn.erase(0, 3);
                EXPECT_LE(drawn.size(), 99u) << drawn;
            }
        }
    }
}

}  // namespace
}  // namespace ziv
