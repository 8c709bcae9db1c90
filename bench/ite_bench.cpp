// ITE transfer timing over the simulated ZIV with its wire model: 921600 baud 8N1, the 2 ms
// latency timer, and a stated time on the controller per 256-byte block read and per 256
// bytes written. On an IT8386 (192 KB) it runs a full read and a block-erase write with
// its verify, each after Apply settings and Check connection as the operator does. For each
// it prints the wall time from the handler's last line to the worker's end, the minimum for
// the bytes exchanged (wire, latency timer, controller time and the protocol's own pauses),
// their ratio, and the process CPU time spent meanwhile.
//
//   ite_bench [READ_US_PER_BLOCK [WRITE_US_PER_BLOCK]]   (defaults 1000 and 3000)

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "sim/ite_controller.h"
#include "sim/sim_config.h"
#include "tasks/ite/ite_logic.h"

namespace {

using namespace ziv;
using namespace ziv::ite;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFlashKB = 192;  // the IT8386's size, set by the connection check
constexpr std::uint32_t kBlocks = kFlashKB * 1024 / kBlockSize;
constexpr std::uint32_t kChunks = kFlashKB * 1024 / kChunkSize;
constexpr std::uint32_t kEraseBlocks = kFlashKB * 1024 / kEraseBlockSize;
constexpr int kMotherboard = 2;  // the list's first entry after the two fixed items

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Marks the start of the operation at the handler's last English line before the worker
// (or, for the write, the presence test) starts. Nothing is drawn; both dialogs answer
// with `file`.
class TimingView final : public IteFormView, public WindowNavigator {
public:
    std::shared_ptr<sim::SimZiv> ziv;
    std::optional<std::filesystem::path> file;
    std::string startPrefix;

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
    void showErrorBox(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
    void showInformationBox(const std::string&) override {}
    void continueOnViewThread(std::function<void()> step) override { step(); }
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}
    void addRussianLine(const std::string&) override {}
    void addEnglishLine(const std::string& line) override {
        if (started || startPrefix.empty() || line.rfind(startPrefix, 0) != 0)
            return;
        started = true;
        ziv->clearReceived();
        start = Clock::now();
        cpuStart = processCpuSeconds();
    }

    Clock::time_point start;
    double cpuStart = 0;
    bool started = false;
};

struct Exchange {
    std::uint64_t zivBytes;  // answer bytes the ZIV sends during the operation
    std::uint64_t answers;   // answers awaited, each held back by the latency timer
};

// Every register write is two one-byte exchanges (the address, then the value).
constexpr std::uint64_t kRegWriteAnswers = 2;

// The read: the presence test, the thirteen preparation writes, the blocks and the signal.
Exchange readExchange() {
    const std::uint64_t oneByte = 1 + std::size(kReadPreparation) * kRegWriteAnswers + 1;
    return {oneByte + std::uint64_t{kBlocks} * kBlockAnswerSize, oneByte + kBlocks};
}

// The write: the handler's presence test; the block erase's preparation, and per 1 KB its
// thirteen writes, one status read (the simulated flash is never busy) and the close; the
// stream's start and its chunks; the verify's preparation and blocks; the signal.
Exchange writeExchange() {
    const std::uint64_t perEraseBlock =
        blockEraseSteps(0).size() * kRegWriteAnswers + 1 + std::size(kClose) * kRegWriteAnswers;
    const std::uint64_t oneByte = 1 + std::size(kBlockErasePreparation) * kRegWriteAnswers +
                                  kEraseBlocks * perEraseBlock + 1 + kChunks +
                                  std::size(kReadPreparation) * kRegWriteAnswers + 1;
    return {oneByte + std::uint64_t{kBlocks} * kBlockAnswerSize, oneByte + kBlocks};
}

bool runPass(bool writing, std::uint32_t readUs, std::uint32_t writeUs,
             const std::filesystem::path& dir) {
    sim::SimSetup s;
    std::string error;
    const std::string options = "identity=ITE2,itechip=8386,itereadus=" + std::to_string(readUs) +
                                ",itewriteus=" + std::to_string(writeUs);
    if (!sim::buildSimulation(options, s, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    s.ziv->setWireModel({true});
    const auto database = dir / kIteDatabaseName;
    std::ofstream(database, std::ios::binary)
        << "Bench board PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 "
           "INIT=12 SLIN=13 KSI4=14 KSI5=15\n";
    TimingView view;
    view.ziv = s.ziv;
    view.file = dir / (writing ? "image.bin" : "dump.bin");
    std::vector<std::uint8_t> image(kFlashKB * 1024);
    for (std::uint32_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    if (writing)
        std::ofstream(*view.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));

    const Pauses pauses;
    Clock::time_point end;
    double cpuEnd = 0;
    bool succeeded = false;
    {
        IteWindowLogic logic(IteWindowDeps{s.driver, view, view, database});
        logic.ITE_ComboBox_MB_SWITCHSelect(kMotherboard);
        logic.ITE_SETUP_BitBtnClick();
        logic.ITE_CHECK_CON_BitBtnClick();
        logic.waitForWorker();
        if (!logic.lastSucceeded() || logic.settings().ITE_FlashKB != kFlashKB) {
            std::fprintf(stderr, "the connection check failed\n");
            return false;
        }
        view.startPrefix = writing ? "File loaded to buffer " : "Reading start...";
        writing ? logic.ITE_WRITE_BitBtnClick() : logic.ITE_READ_BitBtnClick();
        logic.waitForWorker();
        end = Clock::now();
        cpuEnd = processCpuSeconds();
        succeeded = logic.lastSucceeded() && view.started;
    }
    if (succeeded && !writing) {
        std::ifstream in(*view.file, std::ios::binary);
        const std::vector<std::uint8_t> dump{std::istreambuf_iterator<char>(in), {}};
        const auto& flash = s.ziv->target<sim::IteChip>().flash.bytes;
        succeeded = dump == flash;
    }
    if (!succeeded) {
        std::fprintf(stderr, "the %s failed\n", writing ? "write" : "read");
        return false;
    }

    const std::uint64_t hostBytes = s.ziv->receivedBytes().size();
    const Exchange e = writing ? writeExchange() : readExchange();
    const double byteTime = 10.0 / link_settings::kBaudRate;
    const double latency = link_settings::kLatencyTimerMs * 1e-3;
    // A 'w' chunk is half a 256-byte block on the controller.
    const double deviceTime =
        (std::uint64_t{kBlocks} * readUs + (writing ? std::uint64_t{kChunks} * writeUs / 2 : 0)) *
        1e-6;
    const double pauseTime =
        std::chrono::duration<double>(writing ? pauses.beforeErase + pauses.beforeVerify
                                              : pauses.settle + pauses.beforeRead)
            .count();
    const double minimum =
        (hostBytes + e.zivBytes) * byteTime + e.answers * latency + deviceTime + pauseTime;
    const double wall = std::chrono::duration<double>(end - view.start).count();
    const double cpu = cpuEnd - view.cpuStart;
    std::printf(
        "%-26s  bytes PC->ZIV %7llu  ZIV->PC %7llu  answers %5llu  pauses %4.0f ms  "
        "wall %8.1f ms  minimum %8.1f ms  ratio %.3f  CPU %6.1f ms (%.1f %% of wall)\n",
        writing ? "block erase, write, verify" : "read", static_cast<unsigned long long>(hostBytes),
        static_cast<unsigned long long>(e.zivBytes), static_cast<unsigned long long>(e.answers),
        pauseTime * 1e3, wall * 1e3, minimum * 1e3, wall / minimum, cpu * 1e3, 100.0 * cpu / wall);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t readUs = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 1000;
    const std::uint32_t writeUs = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 3000;
    const auto dir = std::filesystem::temp_directory_path() / "ite_bench";
    std::filesystem::create_directories(dir);
    std::printf(
        "wire model: %u baud 8N1, latency timer %u ms; controller time: read %u us per "
        "256-byte block, write %u us per 256 bytes\n",
        link_settings::kBaudRate, unsigned{link_settings::kLatencyTimerMs}, readUs, writeUs);
    const bool ok = runPass(false, readUs, writeUs, dir) && runPass(true, readUs, writeUs, dir);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
