#pragma once
// Like RecordingMainViews, but Timer_5SEC and TimerMSG run for real on ThreadTimers: the
// first sets the five-second flag the firmware worker polls, the second fires the update
// window logic's TimerMSG handler. Tests may shorten Timer_5SEC.

#include <atomic>
#include <chrono>

#include "app/firmware_worker.h"
#include "app/update_logic.h"
#include "core/worker.h"
#include "support/recorder.h"

namespace ziv::test {

class TimedMainViews final : public RecordingMainViews {
public:
    TimedMainViews(Recorder& r, std::atomic<bool>& fiveSecondsElapsed,
                   std::chrono::milliseconds timer5Sec = std::chrono::milliseconds{5000})
        : RecordingMainViews(r), r_(r), flag_(fiveSecondsElapsed), timer5SecInterval_(timer5Sec) {}
    ~TimedMainViews() override { stopTimers(); }

    void setTimer5SecInterval(std::chrono::milliseconds interval) { timer5SecInterval_ = interval; }
    void stopTimers() {
        timer5Sec_.stop();
        timerMsg_.stop();
    }

    void setTimer5SecEnabled(bool on) override {
        RecordingMainViews::setTimer5SecEnabled(on);
        if (!on)
            return timer5Sec_.stop();
        timer5Sec_.start(timer5SecInterval_, [this] {
            r_.add("Timer_5SEC tick");
            flag_ = true;
        });
    }
    void setTimerMsgEnabled(bool on) override {
        RecordingMainViews::setTimerMsgEnabled(on);
        if (!on)
            return timerMsg_.stop();
        timerMsg_.start(kTimerMsg, [this] { logic_.TimerMSGTimer(); });
    }

private:
    static constexpr std::chrono::milliseconds kTimerMsg{200};
    Recorder& r_;
    std::atomic<bool>& flag_;
    std::chrono::milliseconds timer5SecInterval_;
    UpdateWindowLogic logic_{*this, *this};
    ThreadTimer timer5Sec_;
    ThreadTimer timerMsg_;
};

}  // namespace ziv::test
