// KB90xx pass timing over the simulated ZIV with its wire model: 921600 baud 8N1, the 2 ms
// latency timer, and a stated time per block on the controller. For a full read and a full
// write-and-verify it prints the wall time, the wire-limited minimum for the bytes
// exchanged, their ratio, and the process CPU time spent meanwhile.
//
//   kb90_bench [READ_US_PER_BLOCK [WRITE_US_PER_BLOCK]]   (defaults 1000 and 3000)

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "sim/ene_kb90.h"
#include "sim/sim_config.h"
#include "tasks/kb901x_form/kb90_logic.h"

namespace {

using namespace ziv;
using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Marks the start of the pass (the window's last line before the worker starts) and its end
// (the worker's last button call). Nothing is drawn; both dialogs answer with `file`.
class TimingView final : public Kb90FormView, public WindowNavigator {
public:
    std::shared_ptr<sim::SimZiv> ziv;
    std::optional<std::filesystem::path> file;

    void clearMemo() override {}
    void setGaugeMax(std::int64_t) override {}
    void setGaugeProgress(std::int64_t) override {}
    void setGaugeColour(Rgb) override {}
    std::optional<std::filesystem::path> askSaveFile(const FileDialogSpec&) override {
        return file;
    }
    std::optional<std::filesystem::path> askOpenFile(const FileDialogSpec&) override {
        return file;
    }
    void showInformationBox(const std::string&) override {}
    void continueOnViewThread(std::function<void()> step) override { step(); }
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}

    void addLine(const std::string& line) override {
        if (line == kb90_text::kReading || line == kb90_text::kWriting) {
            // The check's traffic is over; count only the pass's bytes.
            ziv->clearReceived();
            start = Clock::now();
            cpuStart = processCpuSeconds();
        }
        if (line == kb90::text::kReadDone || line == kb90::text::kWrittenWell)
            succeeded = true;
    }
    void setButtonEnabled(ButtonId button, bool on) override {
        if (button != kb90_button::kExit || !on)
            return;
        std::lock_guard lock(mutex_);
        end = Clock::now();
        cpuEnd = processCpuSeconds();
        done_ = true;
        changed_.notify_all();
    }
    void waitDone() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(2), [this] { return done_; });
    }
    void showErrorBox(const std::string& t) override {
        std::fprintf(stderr, "error box: %s\n", t.c_str());
    }

    Clock::time_point start, end;
    double cpuStart = 0, cpuEnd = 0;
    bool succeeded = false;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

struct Exchange {
    std::uint64_t zivBytes;  // answer bytes the ZIV sends during the pass
    std::uint64_t answers;   // answers awaited, each held back by the latency timer
};

bool runPass(bool writing, std::uint32_t readUs, std::uint32_t writeUs,
             const std::filesystem::path& dir) {
    sim::SimSetup s;
    std::string error;
    const std::string options =
        "kb90readus=" + std::to_string(readUs) + ",kb90writeus=" + std::to_string(writeUs);
    if (!sim::buildSimulation(options, s, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    s.ziv->setWireModel({true});
    TimingView view;
    view.ziv = s.ziv;
    view.file = dir / (writing ? "image.bin" : "dump.bin");
    if (writing) {
        std::ofstream out(*view.file, std::ios::binary);
        for (std::uint32_t i = 0; i < kb90::kFlashSize; ++i)
            out.put(static_cast<char>(i * 7 + i / 256));
    }
    {
        Kb90WindowLogic logic(Kb90WindowDeps{s.driver, view, view, dir / "none.txt"});
        writing ? logic.KB901X_WRITEClick() : logic.KB901X_READClick();
        view.waitDone();
        logic.waitForWorker();
    }
    if (!view.succeeded) {
        std::fprintf(stderr, "the %s pass failed\n", writing ? "write" : "read");
        return false;
    }

    const std::uint64_t hostBytes = s.ziv->receivedBytes().size();
    const std::uint64_t n = kb90::kBlockCount;
    // Read: one 257-byte answer per block, then the signal's one byte.
    // Write: per block the acknowledge and the status, then the read of verification.
    const Exchange e = writing ? Exchange{2 * n + n * kb90::kBlockAnswerSize + 1, 3 * n + 1}
                               : Exchange{n * kb90::kBlockAnswerSize + 1, n + 1};
    const double byteTime = 10.0 / link_settings::kBaudRate;
    const double latency = link_settings::kLatencyTimerMs * 1e-3;
    const double targetTime = writing ? n * (readUs + writeUs) * 1e-6 : n * readUs * 1e-6;
    const double minimum = (hostBytes + e.zivBytes) * byteTime + e.answers * latency + targetTime;
    const double wall = std::chrono::duration<double>(view.end - view.start).count();
    const double cpu = view.cpuEnd - view.cpuStart;
    std::printf(
        "%-18s  bytes PC->ZIV %7llu  ZIV->PC %7llu  wall %8.1f ms  minimum %8.1f ms  "
        "ratio %.3f  CPU %6.1f ms (%.1f %% of wall)\n",
        writing ? "write and verify" : "read", static_cast<unsigned long long>(hostBytes),
        static_cast<unsigned long long>(e.zivBytes), wall * 1e3, minimum * 1e3, wall / minimum,
        cpu * 1e3, 100.0 * cpu / wall);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t readUs = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 1000;
    const std::uint32_t writeUs = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 3000;
    const auto dir = std::filesystem::temp_directory_path() / "kb90_bench";
    std::filesystem::create_directories(dir);
    std::printf(
        "wire model: %u baud 8N1, latency timer %u ms; controller time per block: read "
        "%u us, program %u us\n",
        link_settings::kBaudRate, unsigned{link_settings::kLatencyTimerMs}, readUs, writeUs);
    const bool ok = runPass(false, readUs, writeUs, dir) && runPass(true, readUs, writeUs, dir);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
