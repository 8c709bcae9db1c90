#include "app/update_logic.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/recorder.h"

namespace ziv {
namespace {

using Lines = std::vector<std::string>;
using Click = UpdateExit::Click;

const Lines kClosed{"update clear", "update EXIT:off", "hide:TUPDATE_FORM"};

// What an EXIT click does at each point of a firmware check, and what the worker then learns
// when its wait for the reset button ends.
TEST(UpdateExitClick, MeaningFollowsTheWorkersWait) {
    struct Case {
        const char* name;
        std::function<void(UpdateExit&)> before;  // the worker's steps before the click
        Lines lines;                              // what the click did to the window
        bool cancelledWait;                       // what endWait() then tells the worker
    } cases[] = {
        {"no update running", [](UpdateExit&) {}, kClosed, false},
        {"waiting for the reset button", [](UpdateExit& e) { e.beginWait(); }, {}, true},
        {"the wait over, the update going on",
         [](UpdateExit& e) {
             e.beginWait();
             e.endWait();
         },
         {},
         false},
        {"after a failed update",
         [](UpdateExit& e) {
             e.beginWait();
             e.endWait();
             e.finish();
         },
         kClosed, false},
    };
    for (const auto& c : cases) {
        test::Recorder rec;
        test::RecordingMainViews views(rec);
        auto exit = std::make_shared<UpdateExit>();
        UpdateWindowLogic logic(views, views, exit);
        c.before(*exit);
        logic.SpeedButton_UPD_EXITClick();
        EXPECT_EQ(rec.lines(), c.lines) << c.name;
        EXPECT_EQ(exit->endWait(), c.cancelledWait) << c.name;
    }
}

TEST(UpdateExitClick, ASecondClickDuringTheWaitChangesNothing) {
    UpdateExit exit;
    exit.beginWait();
    EXPECT_EQ(exit.click(), Click::CancelledWait);
    EXPECT_TRUE(exit.cancelRequested());
    EXPECT_EQ(exit.click(), Click::Ignored);
    EXPECT_TRUE(exit.endWait());
}

}  // namespace
}  // namespace ziv
