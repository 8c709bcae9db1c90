#pragma once
// Like RecordingMainViews, but Timer_5SEC and TimerMSG run for real on ThreadTimers: the
// first sets the five-second flag the firmware worker polls, the second fires the update
// window logic's TimerMSG handler. Tests may shorten Timer_5SEC.

#include <atomic>
#include <chrono>

#include "app/firmware_update.h"
#include "app/update_form.h"
#include "app/worker.h"
#include "support/recorder.h"

namespace ziv::test {

class TimedMainViews final : public MainWindowTimers,
                             public UpdateWindowView,
                             public WindowNavigator {
public:
    TimedMainViews(Recorder& r, std::atomic<bool>& fiveSecondsElapsed,
                   std::chrono::milliseconds timer5Sec = std::chrono::milliseconds{5000})
        : r_(r), flag_(fiveSecondsElapsed), timer5SecInterval_(timer5Sec) {}
    ~TimedMainViews() override { stopTimers(); }

    void setTimer5SecInterval(std::chrono::milliseconds interval) { timer5SecInterval_ = interval; }
    void stopTimers() {
        timer5Sec_.stop();
        timerMsg_.stop();
    }

    void setTimer5SecEnabled(bool on) override {
        r_.add(std::string("Timer_5SEC:") + onOff(on));
        if (!on)
            return timer5Sec_.stop();
        timer5Sec_.start(timer5SecInterval_, [this] {
            r_.add("Timer_5SEC tick");
            flag_ = true;
        });
    }
    void setTimerRunEnabled(bool on) override { r_.add(std::string("Timer_RUN:") + onOff(on)); }
    void addLine(const std::string& l) override { r_.add("update:" + l); }
    void clearMemo() override { r_.add("update clear"); }
    void setGaugeMax(std::int64_t m) override { r_.add("gauge max:" + std::to_string(m)); }
    void setGaugeProgress(std::int64_t p) override { r_.add("gauge:" + std::to_string(p)); }
    void setExitEnabled(bool on) override { r_.add(std::string("update EXIT:") + onOff(on)); }
    void setTimerMsgEnabled(bool on) override {
        r_.add(std::string("TimerMSG:") + onOff(on));
        if (!on)
            return timerMsg_.stop();
        timerMsg_.start(kTimerMsg, [this] { logic_.TimerMSGTimer(); });
    }
    void showInformationBox(const std::string& t) override { r_.add("information box:" + t); }
    void showWindow(WindowId id) override { r_.add("show:" + std::string(windowClassName(id))); }
    void hideWindow(WindowId id) override { r_.add("hide:" + std::string(windowClassName(id))); }

private:
    static constexpr std::chrono::milliseconds kTimerMsg{200};
    static const char* onOff(bool on) { return on ? "on" : "off"; }
    Recorder& r_;
    std::atomic<bool>& flag_;
    std::chrono::milliseconds timer5SecInterval_;
    UpdateWindowLogic logic_{*this, *this};
    ThreadTimer timer5Sec_;
    ThreadTimer timerMsg_;
};

}  // namespace ziv::test
