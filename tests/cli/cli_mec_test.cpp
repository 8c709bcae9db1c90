// ziv-cli mec: memo lines on standard output, the exit status, and the files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/recorder.h"
#include "support/run_command.h"

namespace {

using ziv::test::CommandRun;

// The text must be followed by a newline, so it has to end a line; it may still begin mid-line.
bool has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

// Each case runs ziv-cli on the simulator with the given identity and options, then checks the
// status, one output line and the size of dump.bin.
TEST(ZivCliMec, ActionsOutputAndExitStatus) {
    ziv::test::ScopedTempDir dir;
    struct Case {
        const char* args;
        int status;
        const char* line;         // a line the output must hold
        // The cases share the directory in order: the --info read makes dump.bin 198656 bytes, the
        // next read replaces it with 196608, and the lost-link read and the writes leave that size
        // as it is.
        std::uintmax_t fileSize;  // of dump.bin afterwards; 0: no file
    } cases[] = {
        {"--sim identity=V42 mec check", 0, "REG FF390Ch -> 0000 0000h", 0},
        {"--sim identity=M328_EPM240_v19 mec check", 0, "Boot_Lock: green", 0},
        {"--sim identity=V42,mecfwp,mecbootlock mec check", 1, "--> FW write protect! (FWP ножка)",
         0},
        {"--sim identity=V42,mecnoregs mec check", 1, "Потеряна связь с MEC (I103)", 0},
        {"--sim identity=V42 mec erase --info", 0, "Стирание завершено успешно.", 0},
        {"--sim identity=M328_EPM240_v19,mecbootlock mec erase", 1,
         "--> Каманда стирания отменена.", 0},
        {"--sim identity=V42 mec read dump.bin --info", 0, "Read INFO complete.", 198656},
        {"--sim identity=M328_EPM240_v19 mec read dump.bin", 0, "Read FLASH complete.", 196608},
        {"--sim identity=V42,meclost=read:5 mec read dump.bin", 1,
         "Lost communication with MEC (P103).", 196608},
        {"--sim identity=V42 mec write dump.bin", 0, "Write FLASH complete.", 196608},
        {"--sim identity=M328_EPM240_v19,mecpage=3 mec write dump.bin", 1,
         "Потеряна связь с MEC16 (W103)", 196608},
        {"--sim identity=V42,mecnotarget mec write dump.bin", 1, "Неверный ID. Операция прервана!",
         196608},
        {"--sim identity=V42,mecfwp mec write dump.bin", 1,
         "--> Команда записи отменена (nFWP или BOOT_LOCK)", 196608},
        {"--sim identity=V42 mec help", 0, "6-GND", 196608},
    };
    for (const auto& c : cases) {
        const CommandRun r = ziv::test::runZivCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.line)) << c.args << "\n" << r.out;
        std::error_code ec;
        const auto size = std::filesystem::file_size("dump.bin", ec);
        // A missing dump.bin reads as 0, the table's value for no file.
        EXPECT_EQ(ec ? 0 : size, c.fileSize) << c.args;
    }
}

// A file that cannot be written from is named with its reason, and no write starts.
TEST(ZivCliMec, BadImageFilesAreRefused) {
    ziv::test::ScopedTempDir dir;
    std::filesystem::create_directory("folder");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    std::ofstream("empty.bin");
    for (const auto& [name, reason] :
         {std::pair{"folder", "Is a directory"}, std::pair{"empty.bin", "empty file"},
          std::pair{"fifo", "not a regular file (a FIFO)"},
          std::pair{"missing.bin", "No such file or directory"}}) {
        const CommandRun r =
            ziv::test::runZivCli(std::string("--sim identity=V42 mec write ") + name);
        EXPECT_EQ(r.status, 1) << name << "\n" << r.out;
        // The error line must be followed at once by the file's name and the reason it was
        // refused.
        EXPECT_TRUE(has(r.out, std::string("Ошибка открытия файла\n") + name + ": " + reason))
            << r.out;
        // The absent start line shows that no write to the chip began.
        EXPECT_FALSE(has(r.out, "Начали запись MEC16 main block ...")) << r.out;
    }
}

TEST(ZivCliMec, UsageErrors) {
    for (const char* args : {"mec", "mec read", "mec check --info", "mec write x.bin --info",
                             "mec erase now", "mec help me", "mec verify"}) {
        // Status 2 marks a usage error: no action, read without a file, --info with check or
        // write, erase or help with an extra argument, and verify.
        EXPECT_EQ(ziv::test::runZivCli(std::string("--sim identity=V42 ") + args).status, 2)
            << args;
    }
}

}  // namespace
