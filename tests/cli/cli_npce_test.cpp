// ziv-cli npce: memo lines on standard output, the exit status, and the files.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/recorder.h"
#include "support/run_command.h"

namespace {

using ziv::test::CommandRun;

// The text must be followed by a newline, so it has to end a line; it may still begin mid-line.
bool has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

// Each case runs ziv-cli on the simulator with the given identity and options, then checks the
// status, one output line and dump.bin.
TEST(ZivCliNpce, ActionsOutputAndExitStatus) {
    ziv::test::ScopedTempDir dir;
    struct Case {
        const char* args;
        int status;
        const char* line;         // a line the output must hold
        // Unlike the other tables, 0 is checked here as absence with exists, so a zero-byte
        // dump.bin would fail the case.
        std::uintmax_t fileSize;  // of dump.bin afterwards; 0: no file
    } cases[] = {
        {"--sim identity=NPCE npce check", 0, "ID FLASH EFh 4012h ", 0},
        {"--sim identity=NPCE,npceid=EF4013 npce check", 1,
         "No connection to the NPCE! reading ID -> EF4013", 0},
        {"--sim identity=NPCE npce read dump.bin", 0, "Reading complete ...", 131072},
        {"--sim identity=NPCE npce write dump.bin", 0, "Nuvoton chip is programmed succesfully!",
         131072},
        {"--sim identity=NPCE,npcebadbyte=5 npce write dump.bin", 1,
         "*** Data is written incorrectly ***", 131072},
        {"--sim identity=NPCE,npceerasefail npce write dump.bin", 1,
         "** Lost contact with the chip or ERROR timeout **", 131072},
        {"--sim identity=NPCE,npcedirty npce write dump.bin", 1, "** Data not clear !**", 131072},
        {"--sim identity=NPCE,npcenotready=2 npce write dump.bin", 1,
         "** HOST/M88 Protocol ERROR **", 131072},
        {"--sim identity=NPCE,npcebadpage=9 npce write dump.bin", 1,
         "** ERROR write or ERROR timeout **", 131072},
        {"--sim identity=NPCE,npceendstatus=0 npce read other.bin", 1,
         "ERROR timeout. Corrupted data !? ", 131072},
        {"--sim identity=NPCE npce write missing.bin", 1, "error box: Ошибка открытия файла.",
         131072},
        {"--sim identity=NPCE,zentab=none npce --zentab check", 1, "ZENTAB not found! Connected?",
         131072},
        {"--sim identity=NPCE,zentab=12 npce --zentab check", 0, "ZENTAB found! (1-2)", 131072},
        {"--sim identity=ENE_EDID_KB npce check", 1,
         "It is necessary to update the firmware programmer!", 131072},
    };
    for (const auto& c : cases) {
        const CommandRun r = ziv::test::runZivCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.line)) << c.args << "\n" << r.out;
        // The first read creates dump.bin, and the later cases run in the same directory, so they
        // expect it to stay at 131072 bytes; the failing read names other.bin and leaves it alone.
        if (c.fileSize)
            EXPECT_EQ(std::filesystem::file_size("dump.bin"), c.fileSize) << c.args;
        else
            EXPECT_FALSE(std::filesystem::exists("dump.bin")) << c.args;
    }
}

TEST(ZivCliNpce, UsageErrors) {
    for (const char* args : {"npce", "npce read", "npce check extra", "npce erase x.bin"}) {
        const CommandRun r = ziv::test::runZivCli(std::string("--sim identity=NPCE ") + args);
        // Status 2 marks a usage error: no action, read without a file, check with an extra
        // argument, and erase with a file.
        EXPECT_EQ(r.status, 2) << args;
    }
}

}  // namespace
