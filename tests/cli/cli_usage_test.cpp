// ziv-cli's command line: --help, usage errors and the order of options. A line that only asks
// for help or is wrong must leave the ZIV alone; each case runs against drivers that would show
// a touch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "cli/split_run.h"
#include "support/recorder.h"
#include "support/run_command.h"

namespace ziv {
namespace {

constexpr char kDatabase[] = "MB connection ENE.txt";
constexpr char kKb90Usage[] =
    "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] kb90 [--zentab] check | read FILE | write "
    "FILE\n";
constexpr char kWholeUsage[] = "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] COMMAND [ARGS]\n";

// A working directory holding a twelve-entry wiring database, and standard error kept apart.
class ZivCliLine : public ::testing::Test {
protected:
    ZivCliLine() {
        std::ofstream database(kDatabase);
        for (int i = 1; i <= 12; ++i)
            database << "BOARD-" << i << " KSO3=12 KSI4=20 KSI7=23 KSI6=22 KSI5=21\n";
    }
    test::SplitRun run(const std::string& args) {
        return test::runZivCliSplit(args, errors_.path() / "stderr.txt");
    }
    // What the command left in the working directory besides the database.
    std::set<std::string> filesLeft() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work_.path()))
            if (entry.path().filename() != kDatabase)
                names.insert(entry.path().filename().string());
        return names;
    }

    test::ScopedTempDir errors_;
    test::ScopedTempDir work_;  // made second: the working directory
};

// Help wins over everything else on the line: it prints, exits 0 and makes no driver (the
// simulator option below would refuse to build one), so nothing is read or written either.
TEST_F(ZivCliLine, HelpPrintsUsageAndTouchesNothing) {
    std::ofstream("--help") << "an image that must not reach the flash";
    struct Case {
        const char* args;
        const char* usage;  // the first line printed
        bool whole;         // the whole usage, with the command list
    } cases[] = {
        {"--help", kWholeUsage, true},
        {"-h", kWholeUsage, true},
        {"--help kb90 read x.bin", kWholeUsage, true},
        {"frobnicate --help", kWholeUsage, true},
        {"kb90 --help", kKb90Usage, false},
        {"kb90 read --help", kKb90Usage, false},
        {"kb90 write --help", kKb90Usage, false},
        {"kb90 read x.bin -h", kKb90Usage, false},
        {"kb90 raed --zentabb --help", kKb90Usage, false},
        {"--driver sim kb90 wiring --entry --help", kKb90Usage, false},
        {"keyboard scan --seconds -h",
         "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] keyboard scan --seconds S "
         "[--buzzer-off]\n",
         false},
        {"edid read --help",
         "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] edid read|write FILE\n"
         "                          read the panel's EDID EEPROM into FILE, or write FILE into "
         "it\n",
         false},
        {"start -h",
         "Usage: ziv-cli [--driver DRIVER] [--sim OPTIONS] start TASK\n"
         "                          run Start for a task caption, e.g. \"ENE KB90XX\"\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const test::SplitRun r = run(std::string("--sim bogus=1 ") + c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.starts_with(c.usage)) << r.out;
        EXPECT_EQ(r.out.find("\nCommands:\n") != std::string::npos, c.whole) << r.out;
        EXPECT_EQ(filesLeft(), std::set<std::string>{"--help"});
    }
}

// --version prints "ziv-cli VERSION" alone (the man page is made from it) and, like help, wins
// over a wrong line and touches nothing; after "--" it is a file name.
TEST_F(ZivCliLine, VersionPrintsTheProjectVersionAndTouchesNothing) {
    const std::string version = std::string("ziv-cli ") + ZIV_VERSION + "\n";
    struct Case {
        const char* args;
        const char* out;  // the first line printed; empty: the version
    } cases[] = {
        {"--version", ""},
        {"kb90 read x.bin --version", ""},
        {"frobnicate --zentabb --version", ""},
        {"--version --help", ""},
        {"--help --version", kWholeUsage},
        {"kb90 -h --version", kKb90Usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const test::SplitRun r = run(std::string("--sim bogus=1 ") + c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        if (*c.out)
            EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
        else
            EXPECT_EQ(r.out, version);
        EXPECT_EQ(filesLeft(), std::set<std::string>{});
    }
    const test::SplitRun operand = run("--driver sim kb90 read -- --version");
    EXPECT_EQ(operand.status, 0) << operand.out << operand.err;
    EXPECT_NE(operand.out, version);
    EXPECT_EQ(filesLeft(), std::set<std::string>{"--version"});
}

// Every usage error says what is wrong in one line on standard error and exits 2, before any
// device is touched: the simulated machine without devices would print its memo line, the
// missing serial port its reason, and Start its log.
TEST_F(ZivCliLine, UsageErrorsSayWhatIsWrongAndTouchNothing) {
    struct Case {
        const char* args;
        std::string error;
    } cases[] = {
        {"", "no command"},
        {"frobnicate",
         "unknown command 'frobnicate' (devices, identify, start, kb90, edid, keyboard, nuvjtag, "
         "ite, mec, npce)"},
        {"devices extra", "devices: unexpected 'extra'"},
        {"identify --seconds 2", "unknown option '--seconds'"},
        {"kb90", "kb90: needs an action (check, read FILE, write FILE, wiring)"},
        {"kb90 raed x.bin", "kb90: unknown action 'raed' (check, read FILE, write FILE, wiring)"},
        {"kb90 read", "read: needs a FILE"},
        {"kb90 --zentab write", "write: needs a FILE"},
        {"kb90 read a.bin b.bin", "read: unexpected 'b.bin'"},
        {"kb90 check extra", "check: unexpected 'extra'"},
        // An empty word is no file name, wherever it stands.
        {"npce read ''", "read: empty FILE"},
        {"kb90 write -- ''", "write: empty FILE"},
        {"ite write '' --entry 2", "write: empty FILE"},
        {"mec read '' --info", "read: empty FILE"},
        {"start ''", "start: empty TASK"},
        {"kb90 read x.bin --zentabb", "unknown option '--zentabb'"},
        // Never a file name: an odd name goes after "--".
        {"kb90 read --odd-name.bin", "unknown option '--odd-name.bin'"},
        {"kb90 read -x", "unknown option '-x'"},
        {"kb90 wiring --entry 1 --cable", "--cable: missing value"},
        {"kb90 --zentab wiring --entry 1 --cable 30", "wiring: takes no --zentab"},
        {"kb90 wiring --entry 1", "wiring: needs --cable PINS"},
        {"kb90 wiring --entry x --cable 30", "--entry: not a whole number"},
        {"kb90 wiring --entry 1.5 --cable 30", "--entry: not a whole number"},
        {"kb90 wiring --entry 0 --cable 30", "--entry 0: entries are numbered from 1"},
        {"kb90 wiring --entry 99 --cable 30", "--entry 99: the database has 12 entries"},
        {"kb90 wiring --entry 13 --cable 30", "--entry 13: the database has 12 entries"},
        {"kb90 wiring --entry 1 --cable 31", "no 31 pin cable: 18, 20, 24, 25, 26, 28, 30 or 32"},
        {"edid check", "edid: unknown action 'check' (read FILE, write FILE)"},
        {"edid write", "write: needs a FILE"},
        {"keyboard scan", "scan: needs --seconds S"},
        {"keyboard scan --seconds", "--seconds: missing value"},
        {"keyboard scan --seconds --buzzer-off", "--seconds: missing value"},
        {"keyboard scan --seconds two", "--seconds: not a number"},
        {"keyboard scan --seconds 2s", "--seconds: not a number"},
        {"keyboard scan --seconds -1", "--seconds -1: more than 0 and at most 86400"},
        {"keyboard scan --seconds nan", "--seconds nan: more than 0 and at most 86400"},
        {"keyboard scan --seconds 86401", "--seconds 86401: more than 0 and at most 86400"},
        {"keyboard scan --seconds 1 --seconds 2", "--seconds: given twice"},
        {"start", "start: needs a TASK"},
        {"start 'No such task'",
         "unknown task 'No such task' (\"Keyboard testing\", \"NUVOTON spi\", \"NUVOTON jtag\", "
         "\"ENE KB90XX\", \"MEC jtag\", \"EDID lcd\", \"ITE\")"},
        // The selector's prompt is not a task.
        {"start 'Please select '",
         "unknown task 'Please select ' (\"Keyboard testing\", \"NUVOTON spi\", \"NUVOTON jtag\", "
         "\"ENE KB90XX\", \"MEC jtag\", \"EDID lcd\", \"ITE\")"},
    };
    const std::string port = (work_.path() / "ziv-tty").string();
    const std::string witnesses[] = {"--sim devices=0", "--driver serial:" + port};
    for (const std::string& witness : witnesses) {
        for (const auto& c : cases) {
            SCOPED_TRACE(witness + " " + c.args);
            const test::SplitRun r = run(witness + " " + c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "ziv-cli: " + c.error + "\n") << r.err;
            EXPECT_EQ(r.err.find(port), std::string::npos) << r.err;
            EXPECT_EQ(filesLeft(), std::set<std::string>{});
        }
    }
}

// After "--" every word is an operand, even one that looks like an option or like help.
TEST_F(ZivCliLine, OddFileNamesFollowTheEndOfOptions) {
    for (const char* name : {"--odd-name.bin", "--help", "-h"}) {
        SCOPED_TRACE(name);
        const std::string quoted = std::string("'") + name + "'";
        const test::SplitRun read = run("--driver sim kb90 read -- " + quoted);
        EXPECT_EQ(read.status, 0) << read.out << read.err;
        EXPECT_NE(read.out.find("\nReading completed successfully.\n"), std::string::npos)
            << read.out;
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(name, ec), 131072u);
        const test::SplitRun write = run("--driver sim kb90 write -- " + quoted);
        EXPECT_EQ(write.status, 0) << write.out << write.err;
        EXPECT_NE(write.out.find("!!! Data is written correctly !!! \n"), std::string::npos)
            << write.out;
    }
}

// Options follow the command and its words in any order, the tool's own included; each case
// also shows the option was taken (the ZENTAB board looked for, the cable reversed, the
// simulator's setting in force).
TEST_F(ZivCliLine, OptionsComeInAnyOrder) {
    struct Case {
        const char* args;
        int status;
        const char* line;
    } cases[] = {
        {"kb90 read dump.bin --zentab --sim zentab=none", 1, "ZENTAB not found! Connected?"},
        {"kb90 --sim zentab=12 check --zentab", 0, "Communication with KB90XX installed."},
        {"kb90 wiring --reverse --cable 30 --driver sim --entry 1", 0,
         "Please connect GND and:  A19 B11 C8 D9 E10"},
        {"kb90 wiring --cable 30 --entry 1 --driver sim", 0,
         "Please connect GND and:  A12 B20 C23 D22 E21"},
        {"keyboard scan --buzzer-off --seconds 0.3 --sim short=1-2", 0, "(1, 2) key 2 red"},
        {"identify --sim identity=V42", 0, "V42"},
        {"edid read panel.bin --sim edid=absent", 1,
         "EEPROM does not respond, check the connection !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const test::SplitRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace ziv
