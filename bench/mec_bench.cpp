// MEC16xx transfer timing over the simulated ZIV with its wire model: 921600 baud 8N1, the
// 2 ms latency timer, and a stated time on the controller per 1024-byte block read and per
// 256-byte page programmed. For a MAIN+INFO read and a whole MAIN write (the family has no
// verify pass) it prints the wall time of the worker's transfer, the wire-and-device
// minimum for the bytes exchanged, their ratio, and the process CPU time spent meanwhile.
//
//   mec_bench [READ_US_PER_BLOCK [WRITE_US_PER_PAGE]]   (defaults 1000 and 1000)

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "sim/sim_config.h"
#include "tasks/mec16xx/mec_logic.h"

namespace {

using namespace ziv;
using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Marks the start of the transfer at the handler's last line, before the worker starts;
// nothing is drawn and both dialogs answer with `file`.
class TimingView final : public MecFormView, public WindowNavigator {
public:
    std::shared_ptr<sim::SimZiv> ziv;
    std::optional<std::filesystem::path> file;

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
    void showErrorBox(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
    void showInformationBox(const std::string&) override {}
    void continueOnViewThread(std::function<void()> step) override { step(); }
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}
    void addLine(const std::string& line) override {
        // The read's line comes again before INFO: only its first counts.
        if (!started && (line == mec_text::kRegFf3908Read || line == mec_text::kWroteFf3904Zero)) {
            started = true;
            ziv->clearReceived();
            start = Clock::now();
            cpuStart = processCpuSeconds();
        }
    }

    Clock::time_point start;
    double cpuStart = 0;
    bool started = false;
};

bool runPass(bool writing, std::uint32_t readUs, std::uint32_t writeUs,
             const std::filesystem::path& dir) {
    sim::SimSetup s;
    std::string error;
    const std::string options = "identity=V42,mecreadus=" + std::to_string(readUs) +
                                ",mecwriteus=" + std::to_string(writeUs);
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
        for (std::uint32_t i = 0; i < mec::kMainSize; ++i)
            out.put(static_cast<char>(i * 7 + i / 256));
    }
    Clock::time_point end;
    double cpuEnd = 0;
    bool succeeded = false;
    {
        MecWindowLogic logic(MecWindowDeps{s.driver, view, view});
        logic.CheckBox_MEC16_RDClick(true);
        writing ? logic.BitBtn_MEC16_WRITEClick() : logic.BitBtn_RD_MEC16Click();
        logic.waitForWorker();
        end = Clock::now();
        cpuEnd = processCpuSeconds();
        succeeded = logic.lastSucceeded();
    }
    if (!succeeded) {
        std::fprintf(stderr, "the %s failed\n", writing ? "write" : "read");
        return false;
    }
    const std::uint64_t hostBytes = s.ziv->receivedBytes().size();
    const std::uint64_t blocks = mec::kMainBlocks + mec::kInfoBlocks;
    const std::uint64_t pages = mec::kPages;
    // Read: 194 blocks, two register writes before INFO and three closing ones. Write: a
    // ready byte and an answer per page, and the three closing register writes.
    const std::uint64_t registerAnswers = writing ? 3 : 5;
    const std::uint64_t zivBytes =
        (writing ? 2 * pages : blocks * mec::kBlockAnswerSize) + registerAnswers;
    const std::uint64_t answers = (writing ? 2 * pages : blocks) + registerAnswers;
    const double byteTime = 10.0 / link_settings::kBaudRate;
    const double latency = link_settings::kLatencyTimerMs * 1e-3;
    const double targetTime = writing ? pages * writeUs * 1e-6 : blocks * readUs * 1e-6;
    const double minimum = (hostBytes + zivBytes) * byteTime + answers * latency + targetTime;
    const double wall = std::chrono::duration<double>(end - view.start).count();
    const double cpu = cpuEnd - view.cpuStart;
    std::printf(
        "%-18s  bytes PC->ZIV %7llu  ZIV->PC %7llu  wall %8.1f ms  minimum %8.1f ms  "
        "ratio %.3f  CPU %6.1f ms (%.1f %% of wall)\n",
        writing ? "write MAIN" : "read MAIN+INFO", static_cast<unsigned long long>(hostBytes),
        static_cast<unsigned long long>(zivBytes), wall * 1e3, minimum * 1e3, wall / minimum,
        cpu * 1e3, 100.0 * cpu / wall);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t readUs = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 1000;
    const std::uint32_t writeUs = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1000;
    const auto dir = std::filesystem::temp_directory_path() / "mec_bench";
    std::filesystem::create_directories(dir);
    std::printf(
        "wire model: %u baud 8N1, latency timer %u ms; controller time: read %u us per "
        "block, program %u us per page\n",
        link_settings::kBaudRate, unsigned{link_settings::kLatencyTimerMs}, readUs, writeUs);
    const bool ok = runPass(false, readUs, writeUs, dir) && runPass(true, readUs, writeUs, dir);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
