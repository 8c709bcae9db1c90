/*
 * Drives MainWindowLogic through a simulated USB driver built from an option string, recording
 * every view call and reading back the Start_log.txt it writes into a temporary directory. A
 * typical test builds the simulation, selects a task caption, presses Start and waits for the
 * worker. It then checks the recorded window lines, the log's last lines and the simulated ZIV's
 * state. Timer handlers are called directly, so the order the tests follow is Start, then
 * Timer_RUNTimer, which opens the task window that Start armed. Cases cover missing devices,
 * refused ports, firmware that already matches the task, version-3 devices and a start log that is
 * no regular file.
 */
#include "app/main_logic.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "sim/demo_images.h"
#include "sim/sim_config.h"
#include "support/recorder.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;

using test::Recorder;
using test::RecordingMainViews;
using test::ScopedTempDir;

class MainWindowTest : public ::testing::Test {
protected:
    // Rebuilding replaces both the simulation and the logic, so a test may call build more than
    // once; the same recording views serve as all three view dependencies, and the log goes to the
    // temporary directory.
    void build(const std::string& options) {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        logic_ = std::make_unique<MainWindowLogic>(
            MainWindowDeps{sim_.driver, views_, views_, views_, StartLog(), dir_.path()});
    }
    // waitForWorker makes Start's outcome visible before the checks; without it they would race
    // the worker.
    void start(const std::string& caption) {
        ASSERT_TRUE(logic_->selectCaption(caption));
        logic_->MAIN_CONNECTClick();
        logic_->waitForWorker();
    }
    std::vector<std::string> log() const { return test::readLines(dir_.path() / "Start_log.txt"); }

    ScopedTempDir dir_;
    Recorder rec_;
    RecordingMainViews views_{rec_};
    sim::SimSetup sim_;
    std::unique_ptr<MainWindowLogic> logic_;
};

// No caption was selected, so Start must touch no view, create no log and open no device.
TEST_F(MainWindowTest, StartWithPleaseSelectDoesNothing) {
    build("identity=ENE_EDID_KB");
    logic_->MAIN_CONNECTClick();
    EXPECT_TRUE(rec_.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Start_log.txt"));
    EXPECT_EQ(sim_.ziv->openCount(), 0u);
}

// Four log lines: a starred banner around one non-empty line, then the device-count error; the
// second line's content is not checked.
TEST_F(MainWindowTest, NoDeviceShowsErrorBoxAndLogsFourLines) {
    build("devices=0");
    start("EDID lcd");
    EXPECT_EQ(rec_.lines(), (std::vector<std::string>{
                                "update clear", "error box:ZIV not connected to the USB port!"}));
    const auto lines = log();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "**************************************");
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_EQ(lines[3], "Error numDevs = 0");
}

// A failure to build the device list looks like zero devices to the user, but the log names the
// failing call.
TEST_F(MainWindowTest, ListFailureIsRefusedLikeNoDevice) {
    build("listfail");
    start("ITE");
    EXPECT_TRUE(rec_.contains("error box:ZIV not connected to the USB port!"));
    EXPECT_EQ(log().back(), "Error FT_CreateDeviceInfoList");
}

// The version-3 identity is refused before any task runs: the device ends closed and the last log
// line is the latency-timer one.
TEST_F(MainWindowTest, Version3ZivIsRefusedForOtherTasks) {
    build("identity=M328_EPM240_v18");
    start("ITE");
    EXPECT_TRUE(rec_.contains(
        "information box:Sorry. \nFor ZIV version 3 please use programm version 5.XX or higher!"));
    EXPECT_FALSE(sim_.ziv->isOpen());
    EXPECT_EQ(log().back(), "FT_SetLatencyTimer OK");
}

// Firmware that already matches the task needs no update: Start only arms Timer_RUN, and the later
// tick turns the timer off, shows the task window and hides the main form.
TEST_F(MainWindowTest, MatchingFirmwareArmsTimerRunAndTimerOpensTheTaskWindow) {
    build("identity=ENE_EDID_KB");
    start("ENE KB90XX");
    EXPECT_EQ(rec_.lines(), (std::vector<std::string>{"update clear", "show:TUPDATE_FORM",
                                                      "update:Current version of FW -> ENE_EDID_KB",
                                                      "update:User select -> ENE KB90XX",
                                                      "Timer_RUN:on", "hide:TUPDATE_FORM"}));
    EXPECT_FALSE(sim_.ziv->isOpen());
    EXPECT_EQ(logic_->lastFirmwareCheck(), FirmwareCheck::AlreadyRunning);
    EXPECT_EQ(log().back(), "ReadThread_UPD start ... ");
    // Only the identity request went over the wire.
    EXPECT_EQ(sim_.ziv->receivedBytes(), std::vector<std::uint8_t>{0x42});

    // Clearing first leaves exactly the lines of the timer tick.
    rec_.clear();
    logic_->Timer_RUNTimer();
    EXPECT_EQ(rec_.lines(),
              (std::vector<std::string>{"Timer_RUN:off", "show:TKB901X_forms", "hide:TForm1"}));
    const auto lines = log();
    EXPECT_EQ(lines[lines.size() - 2], "User select -> ENE KB90XX");
    EXPECT_EQ(lines.back(), "Go to application. End.");
}

TEST_F(MainWindowTest, EveryTaskOpensItsOwnWindow) {
    struct Case {
        const char* caption;
        const char* identity;
        const char* window;
    } cases[] = {
        {"EDID lcd", "ENE_EDID_KB", "TEDID_form"},
        {"Keyboard testing", "ENE_EDID_KB", "TKeyboard_testing"},
        {"ENE KB90XX", "ENE_EDID_KB", "TKB901X_forms"},
        {"MEC jtag", "V42", "TMEC16_Form"},
        {"ITE", "ITE2", "TITE_FORM"},
        {"NUVOTON spi", "M88_NPCE288", "TNPCE_FORM"},
        {"NUVOTON jtag", "NPCE", "TForm_NUVOTON_JTAG"},
    };
    // build runs per case, so each caption meets a fresh simulation reporting the identity that
    // suits its task.
    for (const auto& c : cases) {
        rec_.clear();
        build(std::string("identity=") + c.identity);
        start(c.caption);
        ASSERT_TRUE(rec_.contains("Timer_RUN:on")) << c.caption;
        logic_->Timer_RUNTimer();
        EXPECT_TRUE(rec_.contains(std::string("show:") + c.window)) << c.caption;
    }
}

// A port that would not open is named in the start log, after the lines of Start's open; the
// update window names it too when no device opened at all, before the wake-up's failure.
// A device that only kept silent, or a refusal of another device once the ZIV answered,
// gives no reason.
TEST_F(MainWindowTest, StartNamesWhyNoDeviceAnswered) {
    const std::string busy0 = "simulated device 0: busy (held by another program)";
    const std::string busy1 = "simulated device 1: busy (held by another program)";
    const std::string pushReset = "*** PLEASE PUSH RESET BUTTON ! ***";
    const std::string noReset = "You did not press the reset button or error response BOOT_loader";
    const std::string noAnswer = "Current version of FW -> FTDI found, ERROR answer";
    using Lines = std::vector<std::string>;
    struct Case {
        const char* options;
        const char* caption;
        Lines logTail;            // the end of the start log
        Lines memoTail;           // the end of the update window's memo
        std::size_t memoReasons;  // reason lines in the memo
    } cases[] = {
        {"noopen=0",
         "ITE",
         {"Open  numDevs -> 1", "ERROR FT_Open", "NOT ANSWER ", busy0, "ReadThread_UPD start ... "},
         {noAnswer, "User select -> ITE", pushReset, busy0, noReset},
         1},
        // The first device tried is the highest index.
        {"devices=2,noopen=0,noopen=1",
         "NUVOTON spi",
         {"Open  numDevs -> 2", "ERROR FT_Open", "Open  numDevs -> 1", "ERROR FT_Open",
          "NOT ANSWER ", busy1, "ReadThread_UPD start ... "},
         {noAnswer, "User select -> NUVOTON spi", pushReset, busy1, noReset},
         1},
        // The ZIV at index 0 opened and waits in its bootloader: the update goes on there, and
        // only the log keeps the other device's refusal.
        {"devices=2,silent,reset=50,noopen=1",
         "ITE",
         {"Read answer version bytes -> 0", "NOT ANSWER ", busy1, "ReadThread_UPD start ... "},
         {"отправлено EOF корректно", "Exit from BOOT and RUN ... "},
         0},
        {"silent,reset=50",
         "ITE",
         {"Read answer version bytes -> 0", "NOT ANSWER ", "ReadThread_UPD start ... "},
         {"отправлено EOF корректно", "Exit from BOOT and RUN ... "},
         0},
        {"devices=2,ziv=0,noopen=1",
         "EDID lcd",
         {"ENE_EDID_KB", "FT_SetLatencyTimer OK", "ReadThread_UPD start ... "},
         {"Current version of FW -> ENE_EDID_KB", "User select -> EDID lcd"},
         0},
    };
    // The bootloader cases go on to an update that reads images from the temporary directory given
    // to the logic, so the demo images are written once before the cases.
    std::string error;
    ASSERT_TRUE(sim::writeDemoImages(dir_.path(), error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        rec_.clear();
        // Removing the log leaves only this Start's lines for the tail comparison.
        std::filesystem::remove(dir_.path() / "Start_log.txt");
        build(c.options);
        start(c.caption);
        const auto lines = log();
        ASSERT_GE(lines.size(), c.logTail.size());
        EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(c.logTail.size()), lines.end()),
                  c.logTail);
        const auto memo = rec_.linesOf("update:");
        ASSERT_GE(memo.size(), c.memoTail.size());
        EXPECT_EQ(Lines(memo.end() - static_cast<std::ptrdiff_t>(c.memoTail.size()), memo.end()),
                  c.memoTail);
        // rfind from position 0 can only match at the start, so this counts memo lines that begin
        // with the simulator's reason prefix; a reason shown twice would fail the count.
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                      memo.begin(), memo.end(),
                      [](const std::string& l) { return l.rfind("simulated device ", 0) == 0; })),
                  c.memoReasons);
        // None of these setups reaches the no-device error box, even when every port refused.
        EXPECT_FALSE(rec_.contains("error box:ZIV not connected to the USB port!"));
    }
}

// Each Start begins without the reasons of the one before: once the port opens again, a
// ZIV silent in its bootloader is no failure.
TEST_F(MainWindowTest, ARefusalIsForgottenByTheNextStart) {
    std::string error;
    ASSERT_TRUE(sim::writeDemoImages(dir_.path(), error)) << error;
    build("silent,reset=50");
    // Device 0 refuses to open only for the first Start; setOpens(0, true) restores it before the
    // second.
    sim_.driver->setOpens(0, false);
    start("ITE");
    const auto first = log();
    // The refusal is the second-to-last log line, just before the worker's start line, as in the
    // one-device case of the table above.
    ASSERT_EQ(first[first.size() - 2], "simulated device 0: busy (held by another program)");

    sim_.driver->setOpens(0, true);
    std::filesystem::remove(dir_.path() / "Start_log.txt");
    rec_.clear();
    start("ITE");
    const auto second = log();
    // The second log must end like a plain silent bootloader, with no reason line between NOT
    // ANSWER and the worker start.
    EXPECT_EQ(std::vector<std::string>(second.end() - 3, second.end()),
              (std::vector<std::string>{"Read answer version bytes -> 0", "NOT ANSWER ",
                                        "ReadThread_UPD start ... "}));
    EXPECT_TRUE(rec_.contains("Timer_RUN:on"));
    // No recorded line may still carry the earlier refusal.
    for (const auto& l : rec_.lines()) EXPECT_EQ(l.find("busy"), std::string::npos) << l;
}

TEST_F(MainWindowTest, TimerRunWithNoTaskSelectedShowsNothing) {
    build("identity=ENE_EDID_KB");
    // Even with no task chosen the tick turns its own timer off; no window follows.
    logic_->Timer_RUNTimer();
    EXPECT_EQ(rec_.lines(), std::vector<std::string>{"Timer_RUN:off"});
}

TEST_F(MainWindowTest, FiveSecondTimerSetsTheFlagOnce) {
    build("identity=ENE_EDID_KB");
    EXPECT_FALSE(logic_->updateFiveSecondsElapsed());
    // The tick sets the flag and stops its own timer, so the flag is raised by one tick only.
    logic_->Timer_5SECTimer();
    EXPECT_TRUE(logic_->updateFiveSecondsElapsed());
    EXPECT_EQ(rec_.lines(), std::vector<std::string>{"Timer_5SEC:off"});
}

// A Start_log.txt that is no regular file loses its lines and holds nothing up; a FIFO
// would otherwise block Start in open() for ever. Both the main window's groups and the
// version-3 update's are written.
TEST_F(MainWindowTest, StartLogThatIsNoRegularFileIsLostSilently) {
    namespace fs = std::filesystem;
    // Each kind turns Start_log.txt into something other than a regular file and says how to check
    // that it survives the run.
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> stillThere;
    } kinds[] = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
        {"FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
    };
    // One task for each logging path: the main window's and the version-3 update's.
    struct Task {
        const char* options;
        const char* caption;
        const char* window;
    } tasks[] = {
        {"identity=ENE_EDID_KB", "EDID lcd", "TEDID_form"},
        {"identity=M328_EPM240_v18,reset=50", "MEC jtag", "TMEC16_Form"},
    };
    std::string error;
    ASSERT_TRUE(sim::writeDemoImages(dir_.path(), error)) << error;
    const auto log = dir_.path() / "Start_log.txt";
    for (const auto& kind : kinds) {
        for (const auto& task : tasks) {
            const std::string name = std::string(kind.name) + ", " + task.caption;
            // remove_all clears the directory a previous kind left before the next kind is made.
            fs::remove_all(log);
            kind.make(log);
            rec_.clear();
            build(task.options);
            // Start and the timer tick run on another thread so that a Start blocked on the FIFO
            // cannot hang the test; the lambda uses the fixture by reference.
            auto done = std::async(std::launch::async, [&] {
                start(task.caption);
                logic_->Timer_RUNTimer();
            });
            // Ten seconds is the bound past which Start counts as blocked.
            const bool finished = done.wait_for(10s) == std::future_status::ready;
            // A reader lets a writer blocked in open() go on, so that the test can end.
            const int reader = finished ? -1 : ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
            // Waiting here keeps the lambda from outliving the fixture members it uses, even when
            // the run was blocked.
            done.wait();
            if (reader >= 0)
                ::close(reader);
            EXPECT_TRUE(finished) << name;
            EXPECT_TRUE(rec_.contains("Timer_RUN:on")) << name;
            EXPECT_TRUE(rec_.contains(std::string("show:") + task.window)) << name;
            // The non-file log must be left in place, not replaced by a regular file.
            EXPECT_TRUE(kind.stillThere(log)) << name;
        }
    }
}

}  // namespace
}  // namespace ziv
