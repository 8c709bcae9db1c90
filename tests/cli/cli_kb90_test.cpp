// ziv-cli kb90: memo lines on standard output, the exit status, and the files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/recorder.h"
#include "support/run_command.h"

namespace {

using ziv::test::CommandRun;

// Forwards the arguments unchanged to runZivCli; the tests take the exit status from r.status and
// the captured standard output from r.out.
CommandRun runCli(const std::string& args) {
    return ziv::test::runZivCli(args);
}

// The text must be followed by a newline, so it has to end a line, though it may begin mid-line; a
// line that only starts with the text and goes on does not match.
bool has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

TEST(ZivCliKb90, ActionsOutputAndExitStatus) {
    ziv::test::ScopedTempDir dir;
    // Entry 1 gives the five contacts that the wiring cases print in this order: with --cable 30
    // they appear as 12 20 23 22 21, and with --reverse each becomes 31 minus itself, so 12 gives
    // 19 and 23 gives 8. Entry 2 lacks KSI5, KSI6 and KSI7 and is expected to fail with a format
    // error.
    std::ofstream("MB connection ENE.txt", std::ios::binary)
        << "EXAMPLE KSO3=12 KSI4=20 KSI7=23 KSI6=22 KSI5=21\nBAD KSO3=1 KSI4=2\n";
    struct Case {
        const char* args;
        int status;
        const char* line;         // a line the output must hold
        // The cases share one directory and run in order, so dump.bin carries over: it is absent
        // until the first successful read makes it 131072 bytes, and every later case, failing
        // ones too, still sees that file.
        std::uintmax_t fileSize;  // of dump.bin afterwards; 0: no file
    } cases[] = {
        {"--driver sim kb90 check", 0, "Embedded Debug Version ID = 12", 0},
        {"--sim kb90nochip kb90 check", 1, "Motherboard is connected / powered ?", 0},
        {"--sim kb90lost=read:3 kb90 read dump.bin", 1,
         "!!! Lost Communication with ENE or timeout !!! ", 0},
        {"--driver sim kb90 read dump.bin", 0, "Reading completed successfully.", 131072},
        {"--driver sim kb90 write dump.bin", 0, "!!! Data is written correctly !!! ", 131072},
        {"--sim kb90badbyte=5 kb90 write dump.bin", 1, "!!! Data is written incorrectly !!! ",
         131072},
        {"--driver sim kb90 write missing.bin", 1, "error box: Error open file!", 131072},
        {"--sim zentab=none kb90 --zentab check", 1, "ZENTAB not found! Connected?", 131072},
        {"--sim zentab=12 kb90 --zentab check", 0, "Communication with KB90XX installed.", 131072},
        {"--driver sim kb90 wiring --entry 1 --cable 30", 0,
         "Please connect GND and:  A12 B20 C23 D22 E21", 131072},
        {"--driver sim kb90 wiring --entry 1 --cable 30 --reverse", 0,
         "Please connect GND and:  A19 B11 C8 D9 E10", 131072},
        {"--driver sim kb90 wiring --entry 1 --cable 20", 1, "Please select big pins FFC!", 131072},
        {"--driver sim kb90 wiring --entry 2 --cable 30", 1, "Error data format!", 131072},
    };
    for (const auto& c : cases) {
        const CommandRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.line)) << c.args << "\n" << r.out;
        std::error_code ec;
        const auto size = std::filesystem::file_size("dump.bin", ec);
        // A missing file counts as 0, the table's value for no file; an existing empty dump.bin
        // would also read as 0.
        EXPECT_EQ(ec ? 0 : size, c.fileSize) << c.args;
    }
}

// A failed read names the partial dump it kept beside the file, which it left alone.
TEST(ZivCliKb90, FailedReadKeepsThePartialDump) {
    ziv::test::ScopedTempDir dir;
    // A dump.bin with known contents lets the test see that the failed read leaves it untouched.
    std::ofstream("dump.bin", std::ios::binary) << "old contents";
    const CommandRun r = runCli("--sim kb90lost=read:3 kb90 read dump.bin");
    EXPECT_EQ(r.status, 1) << r.out;
    // Built from dir.path(), so the message must name the partial dump by its full path, not by
    // the relative name given on the command line.
    const auto partial = dir.path() / "dump.bin.partial";
    EXPECT_TRUE(has(r.out, "The partial dump is kept in " + partial.string() + " (768 bytes)."))
        << r.out;
    EXPECT_EQ(std::filesystem::file_size(partial), 768u);
    EXPECT_EQ(ziv::test::readLines("dump.bin"), std::vector<std::string>{"old contents"});
}

// Every command that writes refuses what is not a regular, readable, non-empty file with its
// file-open error, the path and the reason, and starts no write.
TEST(ZivCliWrites, BadImageFilesAreRefused) {
    ziv::test::ScopedTempDir dir;
    std::filesystem::create_directory("folder");
    // Asserted so the loop never runs without it; opening a FIFO for reading blocks until a writer
    // appears, and the expected reason shows the tool refusing it by its type.
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    std::ofstream("empty.bin");
    struct Command {
        const char* args;
        const char* errorBox;
        const char* writingLine;
    } commands[] = {
        {"--driver sim kb90 write ", "error box: Error open file!", "There is a writing KB90XX..."},
        {"--driver sim edid write ", "error box: Ошибка открытия файла.", "Writing EEPROM ..."},
    };
    struct File {
        const char* name;
        const char* reason;
    } files[] = {
        {"folder", "Is a directory"},
        {"empty.bin", "empty file"},
        {"fifo", "not a regular file (a FIFO)"},
        {"missing.bin", "No such file or directory"},
    };
    for (const auto& c : commands) {
        for (const auto& f : files) {
            const std::string args = std::string(c.args) + f.name;
            const CommandRun r = runCli(args);
            EXPECT_EQ(r.status, 1) << args << "\n" << r.out;
            // The joined string requires the error box line to be followed at once by a line with
            // the file name, a colon and the reason.
            EXPECT_TRUE(has(r.out, std::string(c.errorBox) + "\n" + f.name + ": " + f.reason))
                << args << "\n"
                << r.out;
            // The absent writing line shows that the refusal comes before any write starts.
            EXPECT_FALSE(has(r.out, c.writingLine)) << args << "\n" << r.out;
        }
    }
}

TEST(ZivCliKb90, UsageErrors) {
    for (const char* args :
         {"kb90", "kb90 read", "kb90 check extra", "kb90 erase", "kb90 wiring --entry x --cable 30",
          "kb90 wiring --cable 30", "kb90 --zentab wiring --entry 1 --cable 30"}) {
        // Status 2 marks a usage error, apart from 1 for an operation that ran and failed: a
        // missing action or file, an extra argument, an unknown action, a bad or missing --entry,
        // and --zentab with wiring.
        EXPECT_EQ(runCli(std::string("--driver sim ") + args).status, 2) << args;
    }
}

}  // namespace

// SIGTERM in the middle of a read ends it like a lost link: the old file stays, the partial
// dump is kept and named, and the tool says why it stopped.
TEST(ZivCliKb90, SigtermMidReadKeepsThePartialDump) {
    ziv::test::ScopedTempDir dir;
    std::ofstream("dump.bin", std::ios::binary) << "old contents";
    // After half a second SIGTERM goes to the background ziv-cli, and echo $? prints the status
    // that wait reports for it.
    const CommandRun r = ziv::test::runCommand(
        "(" + std::string(ZIV_BIN_DIR) +
        "/ziv-cli --sim kb90readus=4000 kb90 read dump.bin >out.txt 2>err.txt & pid=$!; "
        "sleep 0.5; kill -TERM $pid; wait $pid; echo $?)");
    // Status 1 means the tool caught the signal and ended as a failed operation; a process killed
    // by SIGTERM would make wait report 143.
    EXPECT_EQ(r.out, "1\n");
    const auto out = ziv::test::readLines("out.txt");
    const auto err = ziv::test::readLines("err.txt");
    const std::string kept =
        "The partial dump is kept in " + (dir.path() / "dump.bin.partial").string();
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const std::string& l) {
        return l.rfind(kept, 0) == 0;
    })) << ::testing::PrintToString(out);
    EXPECT_EQ(err, std::vector<std::string>{
                       "ziv-cli: interrupted by SIGTERM; stopping the operation (again to quit at "
                       "once)"});
    EXPECT_EQ(ziv::test::readLines("dump.bin"), std::vector<std::string>{"old contents"});
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files.push_back(e.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted before the exact comparison,
    // which also shows that no other file was left behind.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"dump.bin", "dump.bin.partial", "err.txt", "out.txt"}));
}
