// ziv-cli nuvjtag: memo lines on standard output, the exit status, and the files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/recorder.h"
#include "support/run_command.h"

namespace {

using ziv::test::CommandRun;

// A whole line, or the start of one when the line ends in a time or a value.
bool has(const std::string& out, const std::string& line, bool wholeLine = true) {
    // Putting a newline before both the output and the wanted text anchors the match at a line's
    // start, the first line included; wholeLine adds the closing newline, so false accepts any
    // line that begins with the text.
    const std::string wanted = "\n" + line + (wholeLine ? "\n" : "");
    return ("\n" + out).find(wanted) != std::string::npos;
}

// Returns 0 for a missing file, the tables' value for no file; an empty file also gives 0.
std::uintmax_t sizeOf(const char* name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    return ec ? 0 : size;
}

// Some argument lists appear more than once with different lines; each is a separate run that must
// print its own line.
TEST(ZivCliNuvJtag, ActionsOutputAndExitStatus) {
    ziv::test::ScopedTempDir dir;
    struct Case {
        const char* args;
        int status;
        const char* line;            // a line the output must hold
        bool wholeLine;              // false: the line starts so (a time or a status follows)
        std::uintmax_t dumpSize;     // of dump.bin afterwards; 0: no file
        // The cases run in order in one directory, so files carry over: the first read makes
        // dump.bin 131072 bytes and it stays, and the failed read into other.bin leaves
        // other.bin.partial at 4 * 256 = 1024 bytes, which the last case still sees.
        std::uintmax_t partialSize;  // of other.bin.partial afterwards; 0: no file
    } cases[] = {
        {"--sim identity=NUV_EPM240 nuvjtag settings", 0, "Settings for NUVOTON send.", true, 0, 0},
        {"--sim identity=NUV_EPM240 nuvjtag settings", 0, "Selected 30 pin FFC (TYPE B)", true, 0,
         0},
        {"--sim identity=NUV_EPM240 nuvjtag --type-a settings", 0, "Selected 30 pin FFC (TYPE A))",
         true, 0, 0},
        {"--sim identity=NPCE nuvjtag settings", 0, "User selected A7 B19 C10 D21 E20", true, 0, 0},
        {"--sim identity=NPCE nuvjtag --type-a settings", 0,
         "information box: Please connect GND and: ", true, 0, 0},
        {"--sim identity=NUV_EPM240 nuvjtag connect", 0, "I`m ready to READ or WRITE.", true, 0, 0},
        {"--sim identity=NUV_EPM240 nuvjtag connect", 0, " *** Default file -> NUVOTON.vss", true,
         0, 0},
        {"--sim identity=NUV_EPM240,nuvid=0x12345678 nuvjtag connect", 1, "Wrong ID. Break.", true,
         0, 0},
        {"--sim identity=NUV_EPM240 nuvjtag read dump.bin", 0, "Reading complete. ", false, 131072,
         0},
        {"--sim identity=NUV_EPM240 nuvjtag read dump.bin", 0,
         "information box: Please disconnect the power supply from the motherboard!", true, 131072,
         0},
        {"--sim identity=NUV_EPM240 nuvjtag write dump.bin", 0, "Write complete! ", false, 131072,
         0},
        {"--sim identity=NPCE nuvjtag write dump.bin", 0, "Write complete! ", false, 131072, 0},
        {"--sim identity=NPCE nuvjtag read dump.bin", 0, "Reading complete. ", false, 131072, 0},
        {"--sim identity=NUV_EPM240,nuvcrc=3 nuvjtag write dump.bin", 1, "FAULT B_gr  !=22h  45h",
         true, 131072, 0},
        {"--sim identity=NUV_EPM240,nuvbatch00 nuvjtag write dump.bin", 1, "FAULT first !=22  00h",
         true, 131072, 0},
        {"--sim identity=NUV_EPM240,nuvsilent=write:2 nuvjtag write dump.bin", 1,
         "!!! No answer from the programmer or timeout. Break. !!!", true, 131072, 0},
        {"--sim identity=NUV_EPM240,nuvcrc=3 nuvjtag write dump.bin", 1,
         "error box:  ERASE or WRITE protocol error! ", true, 131072, 0},
        // The chosen file is replaced only by a whole dump; what was read is kept apart.
        {"--sim identity=NUV_EPM240,nuvsilent=read:5 nuvjtag read other.bin", 1,
         "!!! No answer from the programmer or timeout. Break. !!!", true, 131072, 4 * 256},
        {"--sim identity=ENE_EDID_KB nuvjtag settings", 1,
         "It is necessary to update the firmware programmer!", true, 131072, 4 * 256},
    };
    for (const auto& c : cases) {
        const CommandRun r = ziv::test::runZivCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.line, c.wholeLine)) << c.args << "\n" << r.out;
        EXPECT_EQ(sizeOf("dump.bin"), c.dumpSize) << c.args;
        EXPECT_EQ(sizeOf("other.bin.partial"), c.partialSize) << c.args;
        // The chosen file other.bin must never appear: the failed read keeps only its .partial
        // beside it.
        EXPECT_FALSE(std::filesystem::exists("other.bin")) << c.args;
    }
}

// A write that stops at a step before it says why and goes no further.
TEST(ZivCliNuvJtag, EarlierStepsStopTheLaterOnes) {
    ziv::test::ScopedTempDir dir;
    // A wrong ID from the simulator must stop the read right after the ID line.
    const CommandRun r =
        ziv::test::runZivCli("--sim identity=NUV_EPM240,nuvid=0x12345678 nuvjtag read dump.bin");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "Read NUVOTON ID 12345678")) << r.out;
    // Neither the start of sending nor the read loop may begin, and no dump file is created.
    EXPECT_FALSE(has(r.out, "Sending start: ", false)) << r.out;
    EXPECT_FALSE(has(r.out, "Reading ...       ", false)) << r.out;
    EXPECT_FALSE(std::filesystem::exists("dump.bin"));
}

// A file that cannot be written from is named with its reason, and no erase starts.
TEST(ZivCliNuvJtag, BadImageFilesAreRefused) {
    ziv::test::ScopedTempDir dir;
    std::filesystem::create_directory("folder");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    std::ofstream("empty.bin");
    for (const auto& [name, reason] :
         {std::pair{"folder", "Is a directory"}, std::pair{"empty.bin", "empty file"},
          std::pair{"fifo", "not a regular file (a FIFO)"},
          std::pair{"missing.bin", "No such file or directory"}}) {
        const CommandRun r =
            ziv::test::runZivCli(std::string("--sim identity=NUV_EPM240 nuvjtag write ") + name);
        EXPECT_EQ(r.status, 1) << name << "\n" << r.out;
        // The error box line must be followed at once by the file's name and the reason.
        EXPECT_TRUE(has(r.out, std::string("error box: Error open file!\n") + name + ": " + reason))
            << r.out;
        // Both the erase and the write lines are absent, so the file is refused before either step
        // starts.
        EXPECT_FALSE(has(r.out, "Erase blocks... ", false)) << r.out;
        EXPECT_FALSE(has(r.out, "Write from file: ", false)) << r.out;
    }
}

TEST(ZivCliNuvJtag, UsageErrors) {
    for (const char* args : {"nuvjtag", "nuvjtag read", "nuvjtag settings extra",
                             "nuvjtag connect x.bin", "nuvjtag erase x.bin", "nuvjtag --type-b"}) {
        // Status 2 marks a usage error: no action, read without a file, settings with an extra
        // argument, connect or erase with a file, and --type-b.
        EXPECT_EQ(ziv::test::runZivCli(std::string("--sim identity=NUV_EPM240 ") + args).status, 2)
            << args;
    }
}

}  // namespace
