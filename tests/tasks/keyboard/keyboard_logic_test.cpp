/*
 * Drives KeyboardWindowLogic against a simulated programmer and keyboard matrix, recording each
 * view call as a text line and checking both those lines and the bytes the simulated programmer
 * received. The fixture builds the simulation from an option string, then the logic over it. Tests
 * click the window's buttons, wait on the recorder or the wire, and end the scan with stopAndWait
 * before comparing. On the wire the tests count 'U' as one scan request and 'I' as one beep, after
 * an opening 'B'.
 */
#include "tasks/keyboard/keyboard_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/colour.h"
#include "sim/keyboard_matrix.h"
#include "sim/sim_config.h"
#include "support/recording_view.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test::Recorder;

class RecordingKeyboardView final : public test::RecordingTaskView, public KeyboardWindowView {
public:
    explicit RecordingKeyboardView(Recorder& r) : RecordingTaskView(r) {}
    void setStatus(KeyboardStatus s) override {
        // Any status whose colour is not green is recorded as "(red)".
        const auto& look = statusLook(s);
        r_.add(std::string("status:") + look.text +
               (look.colour == colour::kGreen ? " (green)" : " (red)"));
    }
    void setShapeColour(int key, Rgb c) override {
        r_.add("shape:" + std::to_string(key) + ":" + colourName(c));
    }
    void setAllShapesColour(Rgb c) override { r_.add(std::string("all:") + colourName(c)); }
    void setStartScanCaption(const std::string& c) override { r_.add("caption:" + c); }
    void setHideEnabled(bool on) override { r_.add(std::string("hide enabled:") + onOff(on)); }
    void setHideChecked(bool on) override { r_.add(std::string("hide ticked:") + onOff(on)); }
    void setBuzzerChecked(bool on) override { r_.add(std::string("buzzer ticked:") + onOff(on)); }
    void showNote(const std::string& text) override { r_.add("note:" + text); }
};

// These are the lines a successful START SCAN adds, in order, after the creation line.
const Lines kStarted = {"status:Press start scan (red)", "status:Ready to work (green)",
                        "EXIT_KB_TEST:off", "caption:STOP", "hide enabled:on"};
// A user stop ends with these six lines. An error end instead puts the Device not found status
// before the exit and caption lines and never returns to the idle status.
const Lines kStopEnd = {"buzzer ticked:off", "hide ticked:off",    "hide enabled:off",
                        "EXIT_KB_TEST:on",   "caption:START SCAN", "status:Press start scan (red)"};
const Lines kErrorEnd = {"buzzer ticked:off", "hide ticked:off",
                         "hide enabled:off",  "status:Device not found (red)",
                         "EXIT_KB_TEST:on",   "caption:START SCAN"};

// Each value is truncated to a byte, so frame markers and line numbers can be mixed in one list.
Bytes frameBytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

class KeyboardTest : public ::testing::Test {
protected:
    // The logic is reset while the recorder, view and simulation it refers to are still alive; per
    // the last test, this also ends any running scan.
    ~KeyboardTest() override { logic_.reset(); }

    void build(const std::string& options) {
        std::string error;
        // A failed ASSERT here returns only from build, not from the calling test.
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        // The one recording view serves as both view arguments, so every call lands in rec_.
        logic_ = std::make_unique<KeyboardWindowLogic>(sim_.driver, view_, view_);
    }
    template <class Change>
    void changeMatrix(Change change) {
        // The change runs on the simulation's KeyboardMatrix target, which is how tests script
        // frames.
        sim_.ziv->withTarget<sim::KeyboardMatrix>(change);
    }

    // Test-side polling: the product never polls, but a test may watch the wire.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 5s) {
        // Checks done every 2 ms and returns false once the bound passes, so callers wrap it in
        // ASSERT_TRUE.
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    std::size_t countOnWire(std::uint8_t byte) const {
        // The count covers every byte received since build, across all scans of the test.
        const Bytes wire = sim_.ziv->receivedBytes();
        return static_cast<std::size_t>(std::count(wire.begin(), wire.end(), byte));
    }
    std::size_t count(const std::string& line) const {
        const Lines all = rec_.lines();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }
    // Returns the recorded values for one shape, such as "red" or "black", which is the form the
    // tests compare.
    Lines shapeLines(int key) const { return rec_.linesOf("shape:" + std::to_string(key) + ":"); }
    void stopAndWait() {
        // A click while scanning acts as STOP; waitForWorker then blocks until the worker has
        // ended, so the end lines are already recorded.
        logic_->START_SCANClick();
        logic_->waitForWorker();
        ASSERT_EQ(logic_->scanState(), ScanState::NONE);
    }
    // The lines after the first `n` (the window's creation status).
    Lines linesAfterCreation() const {
        Lines all = rec_.lines();
        // This relies on at least one recorded line; build records the idle status first.
        all.erase(all.begin());
        return all;
    }

    Recorder rec_;
    RecordingKeyboardView view_{rec_};
    sim::SimSetup sim_;
    std::unique_ptr<KeyboardWindowLogic> logic_;
};

TEST_F(KeyboardTest, CreationShowsTheIdleStatus) {
    build("");
    EXPECT_EQ(rec_.lines(), Lines{"status:Press start scan (red)"});
    EXPECT_EQ(logic_->scanState(), ScanState::NONE);
}

TEST_F(KeyboardTest, FrameWithOneGroupShowsBothKeysAndBeepsOnce) {
    // Runs once with a whole frame and once with "kb_split". Each pass clears the recorder and
    // builds a new simulation.
    for (const char* options : {"", "kb_split"}) {
        SCOPED_TRACE(options[0] ? options : "frame in one piece");
        rec_.clear();
        build(options);
        changeMatrix([](sim::KeyboardMatrix& m) {
            // The frame holds one group, opened by '>' and ended by '&', and it yields shapes 71
            // and 73.
            m.scriptedFrames.push_back(frameBytes({'>', 3, 7, 9, '&'}));
        });
        logic_->START_SCANClick();
        ASSERT_TRUE(rec_.waitFor("shape:73:red", 2s));
        // Frames with nothing connected follow; no more beeps.
        ASSERT_TRUE(waitUntil([&] { return countOnWire('U') >= 10; }));
        stopAndWait();

        const Lines lines = linesAfterCreation();
        // The first seven lines are the five start lines plus the two shapes.
        const Lines head(lines.begin(), lines.begin() + 7);
        Lines expectedHead = kStarted;
        expectedHead.insert(expectedHead.end(), {"shape:71:red", "shape:73:red"});
        EXPECT_EQ(head, expectedHead);
        EXPECT_EQ(Lines(lines.end() - 6, lines.end()), kStopEnd);
        // 13 = 7 head lines + 6 end lines, so the empty frames that followed added no line at all.
        EXPECT_EQ(lines.size(), 13u);
        const Bytes wire = sim_.ziv->receivedBytes();
        ASSERT_GE(wire.size(), 4u);
        // Only the first scan is followed by a beep; the next request comes straight after it.
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 4), frameBytes({'B', 'U', 'I', 'U'}));
        EXPECT_EQ(countOnWire('I'), 1u);
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
}

TEST_F(KeyboardTest, HeldKeyAlternatesColoursAndBeepsOncePerFrame) {
    build("key=3-7");
    logic_->START_SCANClick();
    ASSERT_TRUE(waitUntil([&] { return shapeLines(71).size() >= 6; }));
    stopAndWait();

    const Lines colours = shapeLines(71);
    // While the key stays held, colours alternate on each frame starting from red: red, yellow,
    // red, and so on.
    for (std::size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(colours[i], i % 2 ? "yellow" : "red") << "frame " << i;
    // The pair (7, 3) comes in the same frames and has no shape.
    EXPECT_TRUE(shapeLines(195).empty());
    // Every frame reported the key, so every scan request was followed by one beep.
    Bytes expected = {'B'};
    // The wire must be exactly 'B' followed by one 'U','I' pair per frame, so any extra request or
    // beep fails the test.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        expected.push_back('U');
        expected.push_back('I');
    }
    EXPECT_EQ(sim_.ziv->receivedBytes(), expected);
}

TEST_F(KeyboardTest, ColoursCarryOverToTheNextScanUntilClear) {
    build("key=3-7");
    logic_->START_SCANClick();
    ASSERT_TRUE(rec_.waitFor("shape:71:red", 2s));
    stopAndWait();
    const std::string last = shapeLines(71).back();
    rec_.clear();
    logic_->START_SCANClick();
    ASSERT_TRUE(waitUntil([&] { return !shapeLines(71).empty(); }));
    stopAndWait();
    // The first colour of the second scan continues the alternation rather than restarting at red.
    EXPECT_NE(shapeLines(71).front(), last);
}

TEST_F(KeyboardTest, ClearRepaintsAllAndRestartsTheColours) {
    // Pressed during the first scan only, then again from 600 ms on.
    build("key=3-7@0+1,key=3-7@600");
    logic_->START_SCANClick();
    ASSERT_TRUE(rec_.waitFor("shape:71:red", 2s));
    logic_->ClearClick();
    ASSERT_TRUE(rec_.waitFor("all:aqua", 2s));
    ASSERT_TRUE(waitUntil([&] { return shapeLines(71).size() >= 2; }));
    stopAndWait();
    // Without the clear the second press would have turned the shape yellow.
    const Lines colours = shapeLines(71);
    // After the clear, the second press starts again at red.
    EXPECT_EQ(Lines(colours.begin(), colours.begin() + 2), (Lines{"red", "red"}));
    // The clear repaints every shape once.
    EXPECT_EQ(count("all:aqua"), 1u);
}

TEST_F(KeyboardTest, ClearWhileIdleRepaintsWhenTheNextScanStarts) {
    build("");
    logic_->ClearClick();
    // While idle the clear is only remembered; the repaint comes with the next START SCAN.
    EXPECT_EQ(count("all:aqua"), 0u);
    logic_->START_SCANClick();
    ASSERT_TRUE(rec_.waitFor("all:aqua", 2s));
    stopAndWait();
}

TEST_F(KeyboardTest, HideCurrentBlacksOutTheShortedPairAndStopsItsBeeps) {
    build("short=1-2,key=3-7@800");
    logic_->START_SCANClick();
    ASSERT_TRUE(waitUntil([&] { return shapeLines(2).size() >= 2; }));
    logic_->CheckBox_HIDEClick(true);
    ASSERT_TRUE(rec_.waitFor("shape:2:black", 2s));
    const std::size_t beeps = countOnWire('I');
    const std::size_t scans = countOnWire('U');
    // Waits for thirty more scan requests, enough frames to show that the hidden pair no longer
    // beeps.
    ASSERT_TRUE(waitUntil([&] { return countOnWire('U') >= scans + 30; }));
    // The hide mode reads END once the pair has been blacked out.
    EXPECT_EQ(logic_->hideMode(), HideMode::END);
    // At most the beep of the frame that blacked the pair out, not one per frame.
    EXPECT_LE(countOnWire('I'), beeps + 1);
    EXPECT_EQ(shapeLines(2).back(), "black");

    // Another key still shows and beeps while the short stays hidden.
    ASSERT_TRUE(rec_.waitFor("shape:71:red", 3s));
    // The key pressed from 800 ms on must beep beyond the one beep allowed for the blackout frame.
    EXPECT_TRUE(waitUntil([&] { return countOnWire('I') > beeps + 1; }));
    EXPECT_EQ(shapeLines(2).back(), "black");

    // Unticked: the short is shown again.
    logic_->CheckBox_HIDEClick(false);
    ASSERT_TRUE(waitUntil([&] { return shapeLines(2).back() != "black"; }));
    stopAndWait();
    // The single line comes from the stop's end lines, so the unticking click itself records no
    // tick change.
    EXPECT_EQ(count("hide ticked:off"), 1u);
}

TEST_F(KeyboardTest, BuzzerOffPausesInsteadOfBeeping) {
    build("key=3-7");
    // Ticking the buzzer box turns each beep into a pause.
    logic_->Buzzer_boxClick(true);
    const auto started = std::chrono::steady_clock::now();
    logic_->START_SCANClick();
    ASSERT_TRUE(waitUntil([&] { return shapeLines(71).size() >= 4; }));
    stopAndWait();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(countOnWire('I'), 0u);
    // Each reported frame waits 100 ms before the next request.
    const auto frames = shapeLines(71).size();
    // Reported frames leave frames - 1 gaps, each at least 100 ms, so four frames need at least
    // 300 ms.
    EXPECT_GE(elapsed, (frames - 1) * 100ms);
    // There is exactly one request per reported frame, with no beep between them.
    EXPECT_EQ(countOnWire('U'), frames);
    // The end unticks the box: the next scan beeps again.
    rec_.clear();
    logic_->START_SCANClick();
    ASSERT_TRUE(waitUntil([&] { return countOnWire('I') >= 1; }));
    stopAndWait();
}

TEST_F(KeyboardTest, SilenceEndsTheScanWithDeviceNotFound) {
    struct Case {
        const char* options;
        const char* what;
    } cases[] = {
        {"kb_unfinished=1", "a frame that never ends"},
        {"kb_unfinished=4", "a frame that never ends, later"},
        {"key=3-7,kb_nobeep", "a beep never answered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec_.clear();
        build(c.options);
        logic_->START_SCANClick();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(rec_.waitFor("caption:START SCAN", 3s));
        const auto elapsed = std::chrono::steady_clock::now() - started;
        logic_->waitForWorker();
        // The scan ends through a silence time-out, between 450 ms and 1.5 s after the click.
        EXPECT_GE(elapsed, 450ms);
        EXPECT_LT(elapsed, 1500ms);
        const Lines lines = linesAfterCreation();
        // The start is normal; only the end differs, giving kErrorEnd.
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5), kStarted);
        EXPECT_EQ(Lines(lines.end() - 6, lines.end()), kErrorEnd);
        EXPECT_EQ(logic_->scanState(), ScanState::NONE);
        EXPECT_FALSE(sim_.ziv->isOpen());
    }
}

TEST_F(KeyboardTest, StopWhileTheZivIsSilentEndsThroughTheTimeOut) {
    build("kb_unfinished=1");
    logic_->START_SCANClick();
    // The stop does not cut the wait short: the scan still ends through the time-out and its error
    // lines.
    logic_->START_SCANClick();  // STOP
    ASSERT_TRUE(rec_.waitFor("caption:START SCAN", 3s));
    logic_->waitForWorker();
    const Lines lines = rec_.lines();
    EXPECT_EQ(Lines(lines.end() - 6, lines.end()), kErrorEnd);
}

TEST_F(KeyboardTest, NoScanWithoutTheRightProgrammer) {
    struct Case {
        const char* options;
        const char* status;
        Bytes wire;
    } cases[] = {
        {"identity=ITE2", "status:Please update FW (red)", {'B'}},
        {"devices=0", "status:Device not found (red)", {}},
        {"silent", "status:Device not found (red)", {'B'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        rec_.clear();
        build(c.options);
        logic_->START_SCANClick();
        EXPECT_EQ(logic_->scanState(), ScanState::NONE);
        // Only the status changes, and the scan never starts.
        EXPECT_EQ(linesAfterCreation(), (Lines{"status:Press start scan (red)", c.status}));
        // sim_.ziv can be null for some options, so the wire is checked only when a simulated
        // programmer exists.
        if (sim_.ziv) {
            EXPECT_EQ(sim_.ziv->receivedBytes(), c.wire);
            EXPECT_FALSE(sim_.ziv->isOpen());
        }
    }
}

TEST_F(KeyboardTest, OverlongFramesAreDroppedWithOneNote) {
    build("key=3-7");
    // Two frames too long for the buffer, each one group pairing line 1 with every line.
    Bytes overlong;
    // Each group is 33 bytes, so 34 groups make 1122 bytes, and with '&' the frame is 1123 bytes,
    // over the 1024-byte limit.
    while (overlong.size() < 1100) {
        overlong.push_back('>');
        for (int line = 1; line <= 32; ++line) overlong.push_back(static_cast<std::uint8_t>(line));
    }
    overlong.push_back('&');
    // Two overlong frames are scripted first; the held key 3-7 answers after them.
    changeMatrix([&](sim::KeyboardMatrix& m) { m.scriptedFrames = {overlong, overlong}; });
    logic_->START_SCANClick();
    ASSERT_TRUE(rec_.waitFor("shape:71:red", 2s));
    stopAndWait();
    // Both dropped frames share a single note.
    EXPECT_EQ(count("note:A scan frame longer than 1024 bytes was dropped; scanning goes on."), 1u);
    EXPECT_TRUE(shapeLines(2).empty());
    EXPECT_TRUE(shapeLines(32).empty());
    const Bytes wire = sim_.ziv->receivedBytes();
    // The two dropped frames get no beep; the third request returns the key and is beeped.
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 5), frameBytes({'B', 'U', 'U', 'U', 'I'}));
}

TEST_F(KeyboardTest, ExitOnlyWhileIdle) {
    build("");
    logic_->START_SCANClick();
    ASSERT_EQ(logic_->scanState(), ScanState::Keyboard);
    // The click is ignored while scanning, so no show line is recorded.
    logic_->EXIT_KB_TESTClick();
    EXPECT_EQ(count("show:TForm1"), 0u);
    stopAndWait();
    logic_->EXIT_KB_TESTClick();
    const Lines lines = rec_.lines();
    // Once idle, the exit shows the main form and then hides this window, in that order.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"show:TForm1", "hide:TKeyboard_testing"}));
}

TEST_F(KeyboardTest, DestroyingTheWindowStopsAndJoinsTheScan) {
    build("short=1-2");
    logic_->START_SCANClick();
    ASSERT_TRUE(rec_.waitFor("shape:2:red", 2s));
    // Destroying the logic mid-scan still records the end lines and closes the link.
    logic_.reset();
    EXPECT_TRUE(rec_.contains("caption:START SCAN"));
    EXPECT_FALSE(sim_.ziv->isOpen());
}

}  // namespace
}  // namespace ziv
