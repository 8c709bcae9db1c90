// ziv-cli's edid and keyboard commands, run as the technician runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/recorder.h"
#include "support/run_command.h"

namespace ziv {
namespace {

using test::CommandRun;

// Every check reads standard error along with standard output, because the shell redirect appends
// it to the captured text in `out`.
CommandRun run(const std::string& command) {
    return test::runCommand(command + " 2>&1");
}

// The simulation options are always passed, even when empty, so each run uses the simulator and
// never real hardware.
CommandRun cli(const std::string& sim, const std::string& args) {
    return run(std::string(ZIV_BIN_DIR) + "/ziv-cli --sim '" + sim + "' " + args);
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The checks on size and on the hex dump of the first sixteen bytes run before the edid-decode
// check, so they still count when that tool is missing.
TEST(EdidCli, ReadSavesAnEdidThatEdidDecodeAccepts) {
    test::ScopedTempDir dir;
    const auto file = dir.path() / "panel.bin";
    const CommandRun r = cli("", "edid read " + file.string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("Reading from the EEPROM is completed successfully.")) << r.out;
    EXPECT_TRUE(r.has(": 00 FF FF FF FF FF FF 00 52 CC 6A 15 00 00 00 00 ........R.j....."))
        << r.out;
    EXPECT_TRUE(r.has("Save the file: \n" + file.string())) << r.out;
    // A file of another size fails here before edid-decode is tried.
    ASSERT_EQ(readFile(file).size(), 256u);

    // `command -v` exits nonzero when the program is not on PATH. GTEST_SKIP then ends the test as
    // skipped, keeping the earlier assertions.
    if (run("command -v edid-decode").status != 0)
        GTEST_SKIP() << "edid-decode is not installed (Debian package edid-decode; "
                        "scripts/install-deps installs it)";
    const CommandRun decoded = run("edid-decode --check " + file.string());
    EXPECT_EQ(decoded.status, 0) << decoded.out;
    EXPECT_NE(decoded.out.find("EDID conformity: PASS"), std::string::npos) << decoded.out;
    EXPECT_EQ(decoded.out.find("Invalid checksum"), std::string::npos) << decoded.out;
    EXPECT_NE(decoded.out.find("Manufacturer: TVL"), std::string::npos) << decoded.out;
}

// The cases use three exit statuses: 0 for success, 1 for a device or file failure, and 2 for a
// usage error.
TEST(EdidCli, ExitStatusTellsSuccessAndFailure) {
    test::ScopedTempDir dir;
    const auto image = dir.path() / "image.bin";
    // Any 100 bytes work as the image to write, and the failing cases never get as far as reading
    // it.
    std::ofstream(image, std::ios::binary) << std::string(100, 'A');
    struct Case {
        const char* sim;
        std::string args;
        int status;
        const char* line;
    } cases[] = {
        {"", "edid write " + image.string(), 0,
         "Writing data to EEPROM is completed successfully."},
        {"edid=protected", "edid write " + image.string(), 1,
         "EEPROM does not respond, or write error! WP 7 pin = '0' ?"},
        {"edid=absent", "edid read " + (dir.path() / "x.bin").string(), 1,
         "EEPROM does not respond, check the connection !!!"},
        {"devices=0", "edid read " + (dir.path() / "x.bin").string(), 1,
         "VCOM port is not found on the machine!"},
        {"", "edid write " + (dir.path() / "missing.bin").string(), 1,
         "error box: Ошибка открытия файла."},
        {"", "edid erase x.bin", 2, "Usage: ziv-cli edid read|write FILE"},
    };
    // Each case is a separate process, so the simulated state from one case's options does not
    // carry into the next.
    for (const auto& c : cases) {
        const CommandRun r = cli(c.sim, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(r.has(c.line)) << c.args << "\n" << r.out;
    }
    // Both failing reads name x.bin in the temporary folder, so a read that fails must leave no
    // output file behind. The usage case's x.bin is relative and is not checked here.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.bin"));
}

TEST(KeyboardCli, ScanPrintsReportedPairsAndStopsOnTime) {
    const auto started = std::chrono::steady_clock::now();
    // The whole process is timed from outside, so `elapsed` also includes start-up and exit.
    const CommandRun r = cli("key=3-7@50", "keyboard scan --seconds 0.4");
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("Status: Ready to work")) << r.out;
    EXPECT_TRUE(r.has("(3, 7) key 71 red")) << r.out;
    EXPECT_TRUE(r.has("(3, 7) key 71 yellow")) << r.out;
    // The pair reported from line 7's side has no key and is not printed.
    EXPECT_EQ(r.out.find("(7, 3)"), std::string::npos) << r.out;
    // The result line is split off first, so `body` must end with the closing status line that
    // comes just before it.
    const test::ResultSplit split = test::splitResultLine(r.out);
    EXPECT_TRUE(split.body.ends_with("Status: Press start scan\n")) << r.out;
    EXPECT_TRUE(test::isResultLine(split.result, "keyboard scan ok")) << r.out;
    // The three-second limit is well above the 0.4 s asked for and only shows that `--seconds`
    // ends the scan.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(KeyboardCli, FailuresAndUsage) {
    struct Case {
        const char* sim;
        const char* args;
        int status;
        const char* line;
    } cases[] = {
        {"kb_unfinished=2", "keyboard scan --seconds 5", 1, "Status: Device not found"},
        {"identity=ITE2", "keyboard scan --seconds 1", 1, "Status: Please update FW"},
        {"devices=0", "keyboard scan --seconds 1", 1, "Status: Device not found"},
        {"short=1-2", "keyboard scan --seconds 0.3 --buzzer-off", 0, "(1, 2) key 2 red"},
        {"", "keyboard scan --seconds -1", 2,
         "Usage: ziv-cli keyboard scan --seconds S [--buzzer-off]"},
        {"", "keyboard scan", 2, "Usage: ziv-cli keyboard scan --seconds S [--buzzer-off]"},
    };
    // A negative `--seconds` and a missing `--seconds` both give the same usage line and status 2.
    for (const auto& c : cases) {
        const CommandRun r = cli(c.sim, c.args);
        EXPECT_EQ(r.status, c.status) << c.sim << " " << c.args << "\n" << r.out;
        EXPECT_TRUE(r.has(c.line)) << c.sim << " " << c.args << "\n" << r.out;
    }
}

}  // namespace
}  // namespace ziv
