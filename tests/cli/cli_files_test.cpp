// ziv-cli with files a careless technician leaves around: databases that cannot be read, a
// file size limit, and FILE operands that are no regular file or have odd names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/split_run.h"
#include "support/recorder.h"
#include "tasks/shared/connection_database.h"

namespace {

namespace fs = std::filesystem;
using ziv::test::SplitRun;

constexpr char kEne[] = "MB connection ENE.txt";
constexpr char kIte[] = "MB connection ITE.txt";

// ziv-cli as `program`, under a bound, standard error apart.
SplitRun run(const std::string& args, const fs::path& program = fs::path(ZIV_BIN_DIR) / "ziv-cli") {
    const fs::path err = fs::current_path() / "stderr.txt";
    const ziv::test::CommandRun r = ziv::test::runCommand("timeout 60 '" + program.string() + "' " +
                                                          args + " 2>'" + err.string() + "'");
    std::ifstream in(err, std::ios::binary);
    return {r.out, std::string(std::istreambuf_iterator<char>(in), {}), r.status};
}

bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

struct UnusableFile {
    const char* name;
    void (*make)(const char* file);
    const char* reason;
};

const UnusableFile kUnusableFiles[] = {
    {"a folder", [](const char* f) { fs::create_directory(f); }, "Is a directory"},
    {"a FIFO", [](const char* f) { ASSERT_EQ(::mkfifo(f, 0600), 0); },
     "not a regular file (a FIFO)"},
    {"a link to itself", [](const char* f) { fs::create_symlink(f, f); },
     "Too many levels of symbolic links"},
    {"too large",
     [](const char* f) {
         std::ofstream(f) << std::string(ziv::kConnectionDatabaseMaxBytes + 1, '\n');
     },
     "larger than 1048576 bytes"},
};

// A database in the working folder that cannot be read is named with its reason on standard
// error, and the sample beside the program is read instead, as for a missing one. Nothing
// aborts.
TEST(ZivCliFiles, UnusableDatabaseFallsBackToTheSampleWithItsReason) {
    struct Command {
        const char* database;
        const char* args;
        const char* line;
    } commands[] = {
        {kEne, "--driver sim kb90 wiring --entry 1 --cable 30",
         "Please connect GND and:  A12 B20 C23 D22 E21"},
        {kIte, "--driver sim ite list", "1: "},
        {kIte, "--sim identity=ITE2 ite apply --entry 1", "All settings sent."},
    };
    for (const auto& file : kUnusableFiles) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(file.name) + ": " + c.args);
            ziv::test::ScopedTempDir dir;
            file.make(c.database);
            const SplitRun r = run(c.args);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(hasLine(r.err, (dir.path() / c.database).string() + ": " + file.reason))
                << r.err;
            EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
        }
    }
}

// No usable database here nor beside the program: the command fails and names the database,
// without a range of entries the list never had.
TEST(ZivCliFiles, NoUsableDatabaseAnywhereFailsAndSaysSo) {
    struct Case {
        const char* database;
        const char* args;
        const char* why;
    } cases[] = {
        {kIte, "--driver sim ite apply --entry 1", "no motherboard can be selected"},
        {kEne, "--driver sim kb90 wiring --entry 1 --cable 30", "no database entry 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ziv::test::ScopedTempDir dir;
        fs::create_directory("program");
        // The program finds its folder from its own path: a hard link or a copy, not a symlink.
        std::error_code linked;
        fs::create_hard_link(fs::path(ZIV_BIN_DIR) / "ziv-cli", "program/ziv-cli", linked);
        if (linked)
            fs::copy_file(fs::path(ZIV_BIN_DIR) / "ziv-cli", "program/ziv-cli");
        fs::create_directory(c.database);
        const SplitRun r = run(c.args, dir.path() / "program/ziv-cli");
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(hasLine(r.err, (dir.path() / c.database).string() + ": Is a directory"))
            << r.err;
        EXPECT_TRUE(hasLine(r.err, "no usable \"" + std::string(c.database) +
                                       "\" here or beside the program: " + c.why))
            << r.err;
        EXPECT_EQ(r.err.find("entries 1 to"), std::string::npos) << r.err;
    }
}

// Past the file size limit the dump cannot be written: the read fails through the dump's
// failure path with the system's reason, never says it completed, and keeps NAME.partial and
// nothing else.
TEST(ZivCliFiles, FileSizeLimitFailsTheReadWithItsReason) {
    struct Case {
        const char* args;
        const char* what;
        const char* complete;  // the line a read that completed starts with
    } cases[] = {
        {"--driver sim kb90 read fs.bin", "kb90 read", "Reading completed successfully."},
        {"--sim identity=NPCE npce read fs.bin", "npce read", "Reading complete ..."},
        {"--sim identity=M328_EPM240_v19 mec read fs.bin", "mec read", "Read FLASH complete."},
        {"--sim identity=M328_EPM240_v19 mec read fs.bin --info", "mec read",
         "Read FLASH complete."},
        {"--sim identity=NUV_EPM240 nuvjtag read fs.bin", "nuvjtag read", "Reading complete."},
        {"--sim identity=ITE2 ite read fs.bin --entry 1", "ite read", "Reading complete."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ziv::test::ScopedTempDir dir;
        const fs::path err = dir.path() / "stderr.txt";
        const ziv::test::CommandRun limited = ziv::test::runCommand(
            "bash -c \"ulimit -f 64; exec timeout 60 '" + std::string(ZIV_BIN_DIR) + "/ziv-cli' " +
            c.args + "\" 2>'" + err.string() + "'");
        std::ifstream in(err, std::ios::binary);
        const std::string errText(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(limited.status, 1) << limited.out << errText;
        EXPECT_TRUE(hasLine(limited.out, "!!! Error writing the file !!! ")) << limited.out;
        EXPECT_TRUE(hasLine(errText, "File too large")) << errText;
        EXPECT_EQ(("\n" + limited.out).find(std::string("\n") + c.complete), std::string::npos)
            << limited.out;
        EXPECT_NE(limited.out.find(std::string("result: ") + c.what +
                                   " failed, fs.bin.partial 65536 bytes, "),
                  std::string::npos)
            << limited.out;
        fs::remove(err);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"fs.bin.partial"});
    }
}

// The result line says what the FILE is when it is there but is no dump, and keeps a name
// with a newline on its one line.
TEST(ZivCliFiles, ResultLineSaysWhatTheFileIs) {
    ziv::test::ScopedTempDir dir;
    fs::create_directory("folder");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    struct Case {
        const char* args;
        int status;
        const char* result;
    } cases[] = {
        {"kb90 read folder", 1, "result: kb90 read failed, folder not a regular file, "},
        {"kb90 read fifo", 1, "result: kb90 read failed, fifo not a regular file, "},
        {"kb90 write /dev/null", 1, "result: kb90 write failed, /dev/null not a regular file, "},
        {"kb90 read \"$(printf 'two\\nlines.bin')\"", 0,
         "result: kb90 read ok, two\\nlines.bin 131072 bytes, "},
        {"kb90 read absent/x.bin", 1, "result: kb90 read failed, absent/x.bin absent, "},
        // A folder in the way of the partial dump: nothing is read, the old dump is named.
        {"kb90 read old.bin", 1, "result: kb90 read failed, old.bin 5 bytes, "},
    };
    std::ofstream("old.bin") << "12345";
    fs::create_directory("old.bin.partial");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const SplitRun r = run(std::string("--driver sim ") + c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const ziv::test::ResultSplit split = ziv::test::splitResultLine(r.out);
        EXPECT_EQ(split.result.rfind(c.result, 0), 0u) << r.out;
    }
    const SplitRun refused = run("--driver sim kb90 read old.bin");
    EXPECT_NE(refused.out.find("old.bin: old.bin.partial: Is a directory"), std::string::npos)
        << refused.out;
}

}  // namespace
