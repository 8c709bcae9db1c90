// ziv-cli ite: a refused file or cable correction ends the command as a failure, with nothing
// written to the flash and, for a correction, nothing sent at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/recorder.h"
#include "support/run_command.h"

namespace {

using ziv::test::CommandRun;

// Entry 2 may be turned over; 3 has no "KB_pins=", 4 a contact beyond its connector, 5 a
// connector no keyboard has, 6 a count that is no number.
const char kDatabase[] =
    "Turns PD0=30 PD1=29 PD2=28 PD3=27 PD4=26 PD5=25 PD6=24 PD7=23 BUSY=12 STB=5 AFD=4 INIT=3 "
    "SLIN=6 KSI4=20 KSI5=21 KB_pins=30\n"
    "NoCount PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 "
    "SLIN=13 KSI4=14 KSI5=15 FLASH=56\n"
    "Beyond PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 "
    "SLIN=13 KSI4=14 KSI5=30 KB_pins=26 FLASH=56\n"
    "Huge PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 "
    "SLIN=13 KSI4=14 KSI5=15 KB_pins=99 FLASH=56\n"
    "NoNumber PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 INIT=12 "
    "SLIN=13 KSI4=14 KSI5=15 KB_pins=2x FLASH=56\n";

class ZivCliIte : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream("MB connection ITE.txt", std::ios::binary) << kDatabase; }
    static CommandRun run(const std::string& args) {
        return ziv::test::runZivCli("--sim identity=ITE2,itechip=128 ite " + args);
    }
    static std::string result(const CommandRun& r) {
        return ziv::test::splitResultLine(r.out).result;
    }
    ziv::test::ScopedTempDir dir_;
};

// A write whose file cannot be loaded fails after its WR_OPN_DLG line; no write starts.
TEST_F(ZivCliIte, WriteOfAFileThatCannotBeOpenedFails) {
    std::filesystem::create_directory("folder");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    std::ofstream("empty.bin");
    std::ofstream("locked.bin") << "bytes";
    ::chmod("locked.bin", 0);
    std::filesystem::create_symlink("loop", "loop");
    struct Case {
        const char* file;
        bool unreadableOnlyToUsers;  // root reads it anyway
    } cases[] = {
        {"missing.bin", false}, {"folder", false}, {"fifo", false},      {"/dev/zero", false},
        {"empty.bin", false},   {"loop", false},   {"locked.bin", true},
    };
    for (const auto& c : cases) {
        if (c.unreadableOnlyToUsers && ::geteuid() == 0)
            continue;
        SCOPED_TRACE(c.file);
        const CommandRun r = run(std::string("write ") + c.file + " --entry 3");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(r.has("Error opening the file. (WR_OPN_DLG)")) << r.out;
        EXPECT_TRUE(result(r).starts_with("result: ite write failed")) << r.out;
        EXPECT_EQ(r.out.find("Data file: "), std::string::npos) << r.out;
    }
}

// A read whose dump cannot be created fails after its RD_CRT_DLG line; no read starts.
TEST_F(ZivCliIte, ReadIntoADumpThatCannotBeCreatedFails) {
    std::filesystem::create_directory("folder");
    std::ofstream("plain.bin") << "bytes";
    std::filesystem::create_symlink("loop", "loop");
    for (const char* dump : {"no-such-folder/dump.bin", "folder", "loop", "plain.bin/dump.bin"}) {
        SCOPED_TRACE(dump);
        const CommandRun r = run(std::string("read ") + dump + " --entry 3");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(r.has("Error creating file. (RD_CRT_DLG)")) << r.out;
        EXPECT_TRUE(result(r).starts_with("result: ite read failed")) << r.out;
        EXPECT_EQ(r.out.find("Reading start..."), std::string::npos) << r.out;
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

// --reverse is taken by every action that applies the settings. A correction that cannot be
// made opens no link (no device count, no settings) and fails the command.
TEST_F(ZivCliIte, ReverseIsAppliedOrTheCommandFailsWithNothingSent) {
    struct Case {
        const char* args;
        int status;
        const char* line;  // the reason, or the line of success
    } cases[] = {
        {"apply --entry 2 --reverse", 0, "All settings sent."},
        {"check --entry 2 --reverse", 0, "Received ITE ID  -> 8987 rev -> 02"},
        {"read dump.bin --entry 2 --reverse", 0, "Reading complete. "},
        {"apply --entry 3 --reverse", 1,
         "Not found the information on the number of contacts on the keyboard connector MB!"},
        {"check --entry 3 --reverse", 1,
         "Not found the information on the number of contacts on the keyboard connector MB!"},
        {"read dump.bin --entry 3 --reverse", 1,
         "Not found the information on the number of contacts on the keyboard connector MB!"},
        {"write dump.bin --entry 3 --reverse", 1,
         "Not found the information on the number of contacts on the keyboard connector MB!"},
        {"apply --entry 4 --reverse", 1,
         "A contact number is larger than the keyboard connector! Nothing changed."},
        {"write dump.bin --entry 4 --reverse", 1,
         "A contact number is larger than the keyboard connector! Nothing changed."},
        {"apply --entry 5 --reverse", 1,
         "Wrong number of keyboard connector contacts (23 < acceptable <33)!"},
        {"read dump.bin --entry 5 --reverse", 1,
         "Wrong number of keyboard connector contacts (23 < acceptable <33)!"},
        {"apply --entry 6 --reverse", 1, "error box: '2x' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(r.has(c.line)) << r.out;
        const std::string what = std::string(c.args).substr(0, std::string(c.args).find(' '));
        EXPECT_TRUE(
            result(r).starts_with("result: ite " + what + (c.status == 0 ? " ok" : " failed")))
            << r.out;
        if (c.status == 0)
            continue;
        EXPECT_EQ(r.out.find("Number of VCOM ports"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Send the settings."), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("All settings sent."), std::string::npos) << r.out;
    }
    // The external board finds its own orientation: no cable to turn over.
    const CommandRun external = run("apply --entry 1 --reverse");
    EXPECT_EQ(external.status, 2) << external.out;
    EXPECT_EQ(external.out, "");
}

}  // namespace
