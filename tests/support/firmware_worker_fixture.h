#pragma once
// Runs ReadThread_UPD the way Start does (main link opened first) against a simulated ZIV,
// with the firmware images in a temporary program folder and real Timer_5SEC and TimerMSG.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/firmware_worker.h"
#include "link/identify.h"
#include "sim/sim_config.h"
#include "support/recorder.h"
#include "support/timed_views.h"

namespace ziv::test {

class FirmwareWorkerFixture : public ::testing::Test {
protected:
    void build(const std::string& options) {
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(options, sim_, error)) << error;
        link_ = std::make_unique<ProgrammerLink>(*sim_.driver, link_settings::kMainBufferSize);
    }
    std::filesystem::path writeFile(const std::string& name, const std::string& content) {
        const auto path = dir_.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Start's link open, then the worker's body on this thread.
    void openAndRun(const std::string& caption) {
        openMainLink(*link_);
        run(caption);
    }
    void run(const std::string& caption) {
        FirmwareWorkerContext context{*link_,
                                      views_,
                                      views_,
                                      views_,
                                      [caption] { return caption; },
                                      fiveSeconds_,
                                      startLog_,
                                      dir_.path(),
                                      stop_.get_token(),
                                      *updateExit_,
                                      bounds_,
                                      version3Bounds_};
        check_ = ReadThread_UPD(context).Execute();
        views_.stopTimers();
    }
    // The operator's click on the update window's EXIT, from any thread.
    void clickExit() { UpdateWindowLogic(views_, views_, updateExit_).SpeedButton_UPD_EXITClick(); }
    std::vector<std::string> updateLines() const { return rec_.linesOf("update:"); }
    std::vector<std::string> startLog() const { return readLines(dir_.path() / "Start_log.txt"); }
    // Every write the ZIV received after the identity request, with the baud rate in force.
    std::vector<std::pair<std::uint32_t, std::string>> wireAfterIdentity() const {
        std::vector<std::pair<std::uint32_t, std::string>> out;
        for (const auto& c : sim_.ziv->receivedChunks())
            out.emplace_back(c.settings.baudRate, std::string(c.bytes.begin(), c.bytes.end()));
        if (!out.empty() && out.front().second == "B")
            out.erase(out.begin());
        return out;
    }

    ScopedTempDir dir_;
    Recorder rec_;
    std::atomic<bool> fiveSeconds_{false};
    std::stop_source stop_;
    std::shared_ptr<UpdateExit> updateExit_ = std::make_shared<UpdateExit>();
    FirmwareCheck check_ = FirmwareCheck::Failed;
    TimedMainViews views_{rec_, fiveSeconds_};
    StartLog startLog_{dir_.path() / "Start_log.txt"};
    BootloaderBounds bounds_{};
    Version3Bounds version3Bounds_{};
    sim::SimSetup sim_;
    std::unique_ptr<ProgrammerLink> link_;
};

}  // namespace ziv::test
