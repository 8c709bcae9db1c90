// NPCE pass timing over the simulated ZIV with its wire model: 921600 baud 8N1, the 2 ms
// latency timer, and a stated time on the NPCE per block read, per page programmed and for
// the erase. For a full read and a full erase-write-and-verify it prints the wall time, the
// wire-and-device minimum for the bytes exchanged, their ratio, and the process CPU time
// spent meanwhile.
//
//   npce_bench [READ_US_PER_BLOCK [WRITE_US_PER_PAGE [ERASE_US]]]
//   (defaults 1000, 3000 and 200000)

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

#include "sim/npce_flash.h"
#include "sim/sim_config.h"
#include "tasks/npce/npce_logic.h"

namespace {

using namespace ziv;
using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Marks the start of the operation (the window's line before the worker starts) and its end
// (the worker's last button call). Nothing is drawn; both dialogs answer with `file`.
class TimingView final : public TaskView, public WindowNavigator {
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
        if (line == npce_text::kReading || line == npce_text::kErase) {
            // The check's traffic is over; count only the operation's bytes.
            ziv->clearReceived();
            start = Clock::now();
            cpuStart = processCpuSeconds();
        }
    }
    void setButtonEnabled(ButtonId button, bool on) override {
        if (button != npce_button::kExit || !on)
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

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

struct Times {
    std::uint32_t readUs, writeUs, eraseUs;
};

struct Exchange {
    std::uint64_t zivBytes;  // answer bytes the ZIV sends during the operation
    std::uint64_t answers;   // answers awaited, each held back by the latency timer
};

bool runPass(bool writing, const Times& t, const std::filesystem::path& dir) {
    sim::SimSetup s;
    std::string error;
    const std::string options = "identity=NPCE,npcereadus=" + std::to_string(t.readUs) +
                                ",npcewriteus=" + std::to_string(t.writeUs) +
                                ",npceeraseus=" + std::to_string(t.eraseUs);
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
        for (std::uint32_t i = 0; i < npce::kFlashSize; ++i)
            out.put(static_cast<char>(i * 7 + i / 256));
    }
    bool succeeded = false;
    {
        NpceWindowLogic logic(NpceWindowDeps{s.driver, view, view});
        writing ? logic.NPCE_WRITEClick() : logic.NPCE_READClick();
        view.waitDone();
        logic.waitForWorker();
        succeeded = logic.lastPassSucceeded();
    }
    if (!succeeded) {
        std::fprintf(stderr, "the %s failed\n", writing ? "write" : "read");
        return false;
    }

    const std::uint64_t hostBytes = s.ziv->receivedBytes().size();
    const std::uint64_t blocks = npce::kReadBlockCount;
    const std::uint64_t pages = npce::kWriteBlockCount;
    // Every operation ends with the 2-byte end of read, the signal and the finish command.
    const Exchange readEnd{npce::kReadBlockSize * blocks + 2 + 1 + 1, blocks + 3};
    // Before the verification: the erase and blank check (2 bytes each), the ready byte and
    // the status of each page, and the end of write.
    const Exchange e = writing ? Exchange{readEnd.zivBytes + 2 + 2 + 2 * pages + 1,
                                          readEnd.answers + 2 + 2 * pages + 1}
                               : readEnd;
    const double byteTime = 10.0 / link_settings::kBaudRate;
    const double latency = link_settings::kLatencyTimerMs * 1e-3;
    const double deviceTime =
        (blocks * t.readUs + (writing ? pages * t.writeUs + t.eraseUs : 0)) * 1e-6;
    const double minimum = (hostBytes + e.zivBytes) * byteTime + e.answers * latency + deviceTime;
    const double wall = std::chrono::duration<double>(view.end - view.start).count();
    const double cpu = view.cpuEnd - view.cpuStart;
    std::printf(
        "%-26s  bytes PC->ZIV %7llu  ZIV->PC %7llu  wall %8.1f ms  minimum %8.1f ms  "
        "ratio %.3f  CPU %6.1f ms (%.1f %% of wall)\n",
        writing ? "erase, write and verify" : "read", static_cast<unsigned long long>(hostBytes),
        static_cast<unsigned long long>(e.zivBytes), wall * 1e3, minimum * 1e3, wall / minimum,
        cpu * 1e3, 100.0 * cpu / wall);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto arg = [&](int i, std::uint32_t fallback) {
        return argc > i ? static_cast<std::uint32_t>(std::atoi(argv[i])) : fallback;
    };
    const Times t{arg(1, 1000), arg(2, 3000), arg(3, 200000)};
    const auto dir = std::filesystem::temp_directory_path() / "npce_bench";
    std::filesystem::create_directories(dir);
    std::printf(
        "wire model: %u baud 8N1, latency timer %u ms; NPCE time: read %u us per block, "
        "program %u us per page, erase %u us\n",
        link_settings::kBaudRate, unsigned{link_settings::kLatencyTimerMs}, t.readUs, t.writeUs,
        t.eraseUs);
    const bool ok = runPass(false, t, dir) && runPass(true, t, dir);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
