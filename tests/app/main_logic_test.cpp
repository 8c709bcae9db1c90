#include "app/main_logic.h"

#include <gtest/gtest.h>

#include "sim/sim_config.h"
#include "support/recorder.h"

namespace ziv {
namespace {

using test::Recorder;
using test::RecordingMainViews;
using test::ScopedTempDir;

class MainWindowTest : public ::testing::Test {
protected:
    void build(const std::string& options) {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        logic_ = std::make_unique<MainWindowLogic>(
            MainWindowDeps{sim_.driver, views_, views_, views_, StartLog(), dir_.path()});
    }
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

TEST_F(MainWindowTest, StartWithPleaseSelectDoesNothing) {
    build("identity=ENE_EDID_KB");
    logic_->MAIN_CONNECTClick();
    EXPECT_TRUE(rec_.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Start_log.txt"));
    EXPECT_EQ(sim_.ziv->openCount(), 0u);
}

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

TEST_F(MainWindowTest, ListFailureIsRefusedLikeNoDevice) {
    build("listfail");
    start("ITE");
    EXPECT_TRUE(rec_.contains("error box:ZIV not connected to the USB port!"));
    EXPECT_EQ(log().back(), "Error FT_CreateDeviceInfoList");
}

TEST_F(MainWindowTest, Version3ZivIsRefusedForOtherTasks) {
    build("identity=M328_EPM240_v18");
    start("ITE");
    EXPECT_TRUE(rec_.contains(
        "information box:Sorry. \nFor ZIV version 3 please use programm version 5.XX or higher!"));
    EXPECT_FALSE(sim_.ziv->isOpen());
    EXPECT_EQ(log().back(), "FT_SetLatencyTimer OK");
}

TEST_F(MainWindowTest, MatchingFirmwareArmsTimerRunAndTimerOpensTheTaskWindow) {
    build("identity=ENE_EDID_KB");
    start("ENE KB90XX");
    EXPECT_EQ(rec_.lines(), (std::vector<std::string>{"update clear", "show:TUPDATE_FORM",
                                                      "update:Current version of FW -> ENE_EDID_KB",
                                                      "update:User select -> ENE KB90XX",
                                                      "Timer_RUN:on", "hide:TUPDATE_FORM"}));
    EXPECT_FALSE(sim_.ziv->isOpen());
    EXPECT_EQ(log().back(), "ReadThread_UPD start ... ");
    // Only the identity request went over the wire.
    EXPECT_EQ(sim_.ziv->receivedBytes(), std::vector<std::uint8_t>{0x42});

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
    for (const auto& c : cases) {
        rec_.clear();
        build(std::string("identity=") + c.identity);
        start(c.caption);
        ASSERT_TRUE(rec_.contains("Timer_RUN:on")) << c.caption;
        logic_->Timer_RUNTimer();
        EXPECT_TRUE(rec_.contains(std::string("show:") + c.window)) << c.caption;
    }
}

TEST_F(MainWindowTest, TimerRunWithNoTaskSelectedShowsNothing) {
    build("identity=ENE_EDID_KB");
    logic_->Timer_RUNTimer();
    EXPECT_EQ(rec_.lines(), std::vector<std::string>{"Timer_RUN:off"});
}

TEST_F(MainWindowTest, FiveSecondTimerSetsTheFlagOnce) {
    build("identity=ENE_EDID_KB");
    EXPECT_FALSE(logic_->updateFiveSecondsElapsed());
    logic_->Timer_5SECTimer();
    EXPECT_TRUE(logic_->updateFiveSecondsElapsed());
    EXPECT_EQ(rec_.lines(), std::vector<std::string>{"Timer_5SEC:off"});
}

// With the current directory's log unwritable, Start still works; only the log is lost.
TEST_F(MainWindowTest, UnwritableStartLogIsLostSilently) {
    std::filesystem::create_directory(dir_.path() / "Start_log.txt");
    build("identity=ENE_EDID_KB");
    start("EDID lcd");
    EXPECT_TRUE(rec_.contains("Timer_RUN:on"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "Start_log.txt"));
}

}  // namespace
}  // namespace ziv
