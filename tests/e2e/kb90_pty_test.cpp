// End to end: a full KB90xx read from ziv-sim on a pseudo-terminal through the serial
// backend, with the window's own logic.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "drivers/serial_driver.h"
#include "sim/ene_kb90.h"
#include "support/recorder.h"
#include "tasks/kb901x_form/kb90_recording_view.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;

// ziv-sim with its standard input held open by this object; its first output line (the
// pseudo-terminal's path) goes to a file. Closing the input ends it (--until-eof).
class ZivSimOnPty {
public:
    ZivSimOnPty(const std::string& options, const std::filesystem::path& pathFile)
        : pathFile_(pathFile) {
        const std::string command = std::string("exec '") + ZIV_BIN_DIR + "/ziv-sim' --until-eof " +
                                    options + " > '" + pathFile.string() + "'";
        input_ = popen(command.c_str(), "w");
    }
    ~ZivSimOnPty() {
        if (input_)
            pclose(input_);
    }
    ZivSimOnPty(const ZivSimOnPty&) = delete;
    ZivSimOnPty& operator=(const ZivSimOnPty&) = delete;

    // The path ziv-sim printed, waiting for it at most `bound`.
    std::string path(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (input_ && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(pathFile_);
            std::string line;
            if (std::getline(in, line) && in.good())
                return line;
            std::this_thread::sleep_for(20ms);
        }
        return "";
    }

private:
    std::filesystem::path pathFile_;
    FILE* input_ = nullptr;
};

TEST(Kb90Pty, FullReadThroughTheSerialBackend) {
    test::ScopedTempDir dir;
    ZivSimOnPty sim("kb90version=7", dir.path() / "pty.txt");
    const std::string path = sim.path(10s);
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << "ziv-sim printed '" << path << "'";

    test::Recorder rec;
    test::RecordingKb90View view(rec);
    Kb90WindowLogic logic(
        Kb90WindowDeps{std::shared_ptr<FtdiDriver>(makeSerialDriver({path})), view, view});
    view.answerSaveDialog(dir.path() / "dump.bin");
    logic.KB901X_READClick();
    ASSERT_TRUE(rec.waitFor("EXIT_KB901X:on", 30s));
    logic.waitForWorker();

    EXPECT_TRUE(rec.contains("memo:Embedded Debug Version ID = 7"));
    EXPECT_TRUE(rec.contains("memo:Reading completed successfully."));
    EXPECT_TRUE(logic.lastPassSucceeded());
    std::ifstream in(dir.path() / "dump.bin", std::ios::binary);
    const std::vector<std::uint8_t> dump{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    EXPECT_EQ(dump, sim::kb90DemoFlash());
}

}  // namespace
}  // namespace ziv
