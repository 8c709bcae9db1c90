// End to end: the EDID and keyboard windows' logic over the serial backend, talking to
// ziv-sim through a pseudo-terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "core/colour.h"
#include "drivers/serial_driver.h"
#include "sim/edid_eeprom.h"
#include "support/recording_view.h"
#include "support/ziv_sim_process.h"
#include "tasks/edid/edid_logic.h"
#include "tasks/keyboard/keyboard_logic.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test::Recorder;
using test::ZivSimProcess;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, so a
// missing dump fails the comparison below instead of throwing.
Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(EdidOverPty, ReadWriteAndReadBack) {
    test::ScopedTempDir dir;
    // ziv-sim prints the pseudo-terminal's path as its first output line; the prefix check below
    // is a starts-with test.
    ZivSimProcess sim({"identity=ENE_EDID_KB"});
    const std::string path = sim.firstLine();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    std::shared_ptr<FtdiDriver> driver = makeSerialDriver({path});
    Recorder rec;
    test::RecordingTaskView view(rec);
    EdidWindowLogic logic(driver, view, view);
    // Each click gets both dialogs answered with the same file, since a read asks where to save
    // and a write asks what to open. The recorder is cleared so a failure prints only this click's
    // lines, and the worker is waited for so the outcome is final.
    const auto run = [&](void (EdidWindowLogic::*click)(), const std::filesystem::path& file) {
        view.answerSaveDialog(file);
        view.answerOpenDialog(file);
        rec.clear();
        (logic.*click)();
        logic.waitForWorker();
        return logic.lastOutcome();
    };

    ASSERT_EQ(run(&EdidWindowLogic::EDID_READClick, dir.path() / "panel.bin"), EdidOutcome::Done)
        << ::testing::PrintToString(rec.lines());
    const auto panel = sim::simulatedPanelEdid();
    EXPECT_EQ(readFile(dir.path() / "panel.bin"), Bytes(panel.begin(), panel.end()));

    // 100 bytes of 'Z', fewer than the 256 that are read back below.
    std::ofstream(dir.path() / "short.bin", std::ios::binary) << std::string(100, 'Z');
    ASSERT_EQ(run(&EdidWindowLogic::EDID_WRITEClick, dir.path() / "short.bin"), EdidOutcome::Done)
        << ::testing::PrintToString(rec.lines());

    ASSERT_EQ(run(&EdidWindowLogic::EDID_READClick, dir.path() / "back.bin"), EdidOutcome::Done)
        << ::testing::PrintToString(rec.lines());
    // The test expects the 156 bytes past the written 100 to read back as 0xFF.
    Bytes expected(256, 0xFF);
    std::fill_n(expected.begin(), 100, 'Z');
    EXPECT_EQ(readFile(dir.path() / "back.bin"), expected);
}

// Records only the status text, each key's colour (reduced to red or other) and the scan button's
// caption; every other view call is ignored.
class KeyRecorder final : public test::RecordingTaskView, public KeyboardWindowView {
public:
    explicit KeyRecorder(Recorder& r) : RecordingTaskView(r) {}
    void setStatus(KeyboardStatus s) override {
        r_.add(std::string("status:") + statusLook(s).text);
    }
    void setShapeColour(int key, Rgb c) override {
        r_.add("shape:" + std::to_string(key) + (c == colour::kRed ? ":red" : ":other"));
    }
    void setAllShapesColour(Rgb) override {}
    void setStartScanCaption(const std::string& c) override { r_.add("caption:" + c); }
    void setHideEnabled(bool) override {}
    void setHideChecked(bool) override {}
    void setBuzzerChecked(bool) override {}
    void showNote(const std::string&) override {}
};

TEST(KeyboardOverPty, ScanStopAndSilence) {
    // With stopByHand the test presses START SCAN a second time to stop the scan. Otherwise the
    // simulator's option lets the scan end by itself, and the last status is "Device not found".
    struct Case {
        const char* options;
        bool stopByHand;
        const char* endStatus;
    } cases[] = {
        {"key=3-7", true, "status:Press start scan"},
        {"kb_unfinished=3", false, "status:Device not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ZivSimProcess sim({c.options});
        const std::string path = sim.firstLine();
        std::shared_ptr<FtdiDriver> driver = makeSerialDriver({path});
        Recorder rec;
        KeyRecorder view(rec);
        KeyboardWindowLogic logic(driver, view, view);
        logic.START_SCANClick();
        // Checked at once after the click, while the worker is still running.
        ASSERT_EQ(logic.scanState(), ScanState::Keyboard);
        if (c.stopByHand) {
            // The second click only comes after key 71 has been painted at least once, so the stop
            // interrupts a running scan.
            ASSERT_TRUE(rec.waitFor("shape:71:other", 3s));
            logic.START_SCANClick();
        }
        // The caption going back to START SCAN marks the scan's end. Waiting for the worker then
        // makes the last status line final.
        ASSERT_TRUE(rec.waitFor("caption:START SCAN", 3s));
        logic.waitForWorker();
        // linesOf gives the text after the prefix, so the prefix is added back before comparing.
        EXPECT_EQ("status:" + rec.linesOf("status:").back(), c.endStatus);
        if (c.stopByHand) {
            EXPECT_TRUE(rec.contains("shape:71:red"));
        }
    }
}

}  // namespace
}  // namespace ziv
