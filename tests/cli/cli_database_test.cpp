// ziv-cli kb90 with a wiring database that is not a readable text file: it is treated as
// missing, nothing blocks, nothing aborts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/recorder.h"
#include "support/run_command.h"

namespace {

constexpr char kDatabase[] = "MB connection ENE.txt";

TEST(ZivCliDatabase, BadDatabaseFilesAreTreatedAsMissing) {
    struct Case {
        const char* what;
        void (*make)();
        const char* args;
        int status;
        const char* line;
    } cases[] = {
        {"directory", [] { std::filesystem::create_directory(kDatabase); }, "kb90 check", 0,
         "Embedded Debug Version ID = 12"},
        {"FIFO", [] { ASSERT_EQ(::mkfifo(kDatabase, 0600), 0); }, "kb90 check", 0,
         "Embedded Debug Version ID = 12"},
        {"/dev/zero", [] { std::filesystem::create_symlink("/dev/zero", kDatabase); }, "kb90 check",
         0, "Embedded Debug Version ID = 12"},
        // As for a missing one, the sample beside the program is read instead.
        {"directory", [] { std::filesystem::create_directory(kDatabase); },
         "kb90 wiring --entry 1 --cable 30", 0, "Please connect GND and:  A12 B20 C23 D22 E21"},
        {"garbage",
         [] { std::ofstream(kDatabase, std::ios::binary) << std::string("\x01\xFF\0zz\n", 6); },
         "kb90 wiring --entry 1 --cable 30", 1, "Error data format!"},
        {"pin 0", [] { std::ofstream(kDatabase) << "MB KSO3=0 KSI4=2 KSI7=3 KSI6=4 KSI5=5\n"; },
         "kb90 wiring --entry 1 --cable 32 --reverse", 1, "Error data format!"},
    };
    for (const auto& c : cases) {
        ziv::test::ScopedTempDir dir;
        c.make();
        // A blocked open would hold the command until the timeout kills it (status 124).
        const auto run = ziv::test::runCommand("timeout 20 " + std::string(ZIV_BIN_DIR) +
                                               "/ziv-cli --driver sim " + c.args + " 2>&1");
        EXPECT_EQ(run.status, c.status) << c.what << ": " << c.args << "\n" << run.out;
        EXPECT_TRUE(run.has(c.line)) << c.what << ": " << c.args << "\n" << run.out;
    }
}

}  // namespace
