#pragma once
// What the pass-timing benchmarks share: the simulated ZIV with its wire model, a view of the
// task-window kit that draws nothing, the marks of a pass's start and end, the wire-and-device
// minimum and the result line. Each benchmark keeps its family's options, counts and marks.

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/task_view.h"
#include "core/windows.h"
#include "link/programmer_link.h"
#include "sim/sim_config.h"

namespace ziv::bench {

using Clock = std::chrono::steady_clock;

inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and process CPU time between the two marks of a pass.
struct PassTimes {
    Clock::time_point start, end;
    double cpuStart = 0, cpuEnd = 0;

    void markStart() {
        start = Clock::now();
        cpuStart = processCpuSeconds();
    }
    void markEnd() {
        end = Clock::now();
        cpuEnd = processCpuSeconds();
    }
    double wall() const { return std::chrono::duration<double>(end - start).count(); }
    double cpu() const { return cpuEnd - cpuStart; }
};

// Lets the bench thread wait for the worker's end mark, within a bound so that a stuck pass
// still ends the program.
class PassEnd {
public:
    static constexpr auto kBound = std::chrono::minutes(2);

    void mark(PassTimes& times) {
        std::lock_guard lock(mutex_);
        times.markEnd();
        done_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kBound, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

// A family's window view that draws nothing; both dialogs answer with `file`. The family's
// bench overrides the calls that mark its pass.
template <class FamilyView>
class QuietView : public FamilyView, public WindowNavigator {
public:
    std::optional<std::filesystem::path> file;

    void addLine(const std::string&) override {}
    void clearMemo() override {}
    void setGaugeMax(std::int64_t) override {}
    void setGaugeProgress(std::int64_t) override {}
    void setGaugeColour(Rgb) override {}
    void setButtonEnabled(ButtonId, bool) override {}
    std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec&) override {
        return file;
    }
    std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec&) override {
        return file;
    }
    void showErrorBox(const std::string& t) override {
        std::fprintf(stderr, "error box: %s\n", t.c_str());
    }
    void showInformationBox(const std::string&) override {}
    void continueOnViewThread(std::function<void()> step) override { step(); }
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}
};

// The simulation with `options`, its wire model on; false (said on stderr) when the options
// are wrong.
inline bool simulate(const std::string& options, sim::SimSetup& s) {
    std::string error;
    if (!sim::buildSimulation(options, s, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    s.ziv->setWireModel({true});
    return true;
}

// The image written and expected back: no run of equal bytes, so a lost or doubled block
// shows.
inline std::vector<std::uint8_t> benchImage(std::uint32_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::uint32_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return image;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The program's argument `i` as a number, or `fallback` when not given.
inline std::uint32_t argOr(int argc, char** argv, int i, std::uint32_t fallback) {
    return argc > i ? static_cast<std::uint32_t>(std::atoi(argv[i])) : fallback;
}

// A scratch folder in the temporary one, removed at the end.
class ScratchDir {
public:
    explicit ScratchDir(const char* name) : path(std::filesystem::temp_directory_path() / name) {
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path path;
};

// The first line's common part; the family's controller times follow it.
inline void printWireModel() {
    std::printf("wire model: %u baud 8N1, latency timer %u ms; ", link_settings::kBaudRate,
                unsigned{link_settings::kLatencyTimerMs});
}

// The shortest a pass can take: every byte's 10 bit times (8N1), one latency-timer wait per
// answer awaited, and the controller's own time.
inline double wireMinimum(std::uint64_t hostBytes, std::uint64_t zivBytes, std::uint64_t answers,
                          double deviceSeconds) {
    const double byteTime = 10.0 / link_settings::kBaudRate;
    const double latency = link_settings::kLatencyTimerMs * 1e-3;
    return static_cast<double>(hostBytes + zivBytes) * byteTime +
           static_cast<double>(answers) * latency + deviceSeconds;
}

struct PassResult {
    int labelWidth;
    const char* label;
    std::uint64_t hostBytes, zivBytes;
    std::optional<std::uint64_t> answers;  // shown when the bench counts them
    std::optional<double> pauseSeconds;    // shown when the protocol has its own pauses
    double wall, minimum, cpu;
};

inline void printResult(const PassResult& r) {
    std::printf("%-*s  bytes PC->ZIV %7llu  ZIV->PC %7llu  ", r.labelWidth, r.label,
                static_cast<unsigned long long>(r.hostBytes),
                static_cast<unsigned long long>(r.zivBytes));
    if (r.answers)
        std::printf("answers %5llu  ", static_cast<unsigned long long>(*r.answers));
    if (r.pauseSeconds)
        std::printf("pauses %4.0f ms  ", *r.pauseSeconds * 1e3);
    std::printf("wall %8.1f ms  minimum %8.1f ms  ratio %.3f  CPU %6.1f ms (%.1f %% of wall)\n",
                r.wall * 1e3, r.minimum * 1e3, r.wall / r.minimum, r.cpu * 1e3,
                100.0 * r.cpu / r.wall);
}

}  // namespace ziv::bench
