#pragma once
// Scripted views for the tests: every call a window's logic makes on its view becomes one
// text line, kept in order (worker threads included).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_logic.h"
#include "app/update_logic.h"
#include "core/worker.h"
#include "link/identify.h"

namespace ziv::test {

class Recorder {
public:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines that start with `prefix`, with the prefix taken off.
    std::vector<std::string> linesOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l.substr(prefix.size()));
        return out;
    }
    bool contains(const std::string& line) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // Waits (bounded) until `line` has been recorded.
    bool waitFor(const std::string& line, std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] {
            return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
        });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

class RecordingMessages final : public LinkMessages {
public:
    explicit RecordingMessages(Recorder& r) : r_(r) {}
    void addLine(const std::string& line) override { r_.add("memo:" + line); }

private:
    Recorder& r_;
};

// Main window, update window and navigator in one; timers are recorded, not run, unless a
// test fires them itself.
class RecordingMainViews : public MainWindowView, public UpdateWindowView, public WindowNavigator {
public:
    explicit RecordingMainViews(Recorder& r) : r_(r) {}
    void showErrorBox(const std::string& t) override { r_.add("error box:" + t); }
    void showInformationBox(const std::string& t) override { r_.add("information box:" + t); }
    void setTimer5SecEnabled(bool on) override { r_.add(std::string("Timer_5SEC:") + onOff(on)); }
    void setTimerRunEnabled(bool on) override { r_.add(std::string("Timer_RUN:") + onOff(on)); }
    void addLine(const std::string& l) override { r_.add("update:" + l); }
    void clearMemo() override { r_.add("update clear"); }
    void setGaugeMax(std::int64_t m) override { r_.add("gauge max:" + std::to_string(m)); }
    void setGaugeProgress(std::int64_t p) override { r_.add("gauge:" + std::to_string(p)); }
    void setExitEnabled(bool on) override { r_.add(std::string("update EXIT:") + onOff(on)); }
    void setTimerMsgEnabled(bool on) override { r_.add(std::string("TimerMSG:") + onOff(on)); }
    void showWindow(WindowId id) override { r_.add("show:" + std::string(windowClassName(id))); }
    void hideWindow(WindowId id) override { r_.add("hide:" + std::string(windowClassName(id))); }

private:
    static const char* onOff(bool on) { return on ? "on" : "off"; }
    Recorder& r_;
};

// Runs a test in a fresh temporary directory and goes back afterwards, so the start log
// lands where the test can read it.
class ScopedTempDir {
public:
    ScopedTempDir() : previous_(std::filesystem::current_path()) {
        path_ = std::filesystem::temp_directory_path() /
                ("ziv-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScopedTempDir() {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

std::vector<std::string> readLines(const std::filesystem::path& file);

}  // namespace ziv::test
