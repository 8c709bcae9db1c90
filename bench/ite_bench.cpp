// ITE transfer timing over the simulated ZIV with its wire model: 921600 baud 8N1, the 2 ms
// latency timer, and a stated time on the controller per 256-byte block read and per 256
// bytes written. On an IT8386 (192 KB) it runs a full read and a block-erase write with
// its verify, each after Apply settings and Check connection as the operator does. For each
// it prints the wall time from the handler's last line to the worker's end, the minimum for
// the bytes exchanged (wire, latency timer, controller time and the protocol's own pauses),
// their ratio, and the process CPU time spent meanwhile.
//
//   ite_bench [READ_US_PER_BLOCK [WRITE_US_PER_BLOCK]]   (defaults 1000 and 3000)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_support.h"
#include "sim/ite_controller.h"
#include "tasks/ite/ite_logic.h"

namespace {

using namespace ziv;
using namespace ziv::bench;
using namespace ziv::ite;

constexpr std::uint32_t kFlashKB = 192;  // the IT8386's size, set by the connection check
constexpr std::uint32_t kBlocks = kFlashKB * 1024 / kBlockSize;
constexpr std::uint32_t kChunks = kFlashKB * 1024 / kChunkSize;
constexpr std::uint32_t kEraseBlocks = kFlashKB * 1024 / kEraseBlockSize;
constexpr int kMotherboard = 2;  // the list's first entry after the two fixed items

// Marks the start of the operation at the handler's last English line before the worker
// (or, for the write, the presence test) starts.
class TimingView final : public QuietView<IteFormView> {
public:
    std::shared_ptr<sim::SimZiv> ziv;
    std::string startPrefix;
    PassTimes times;
    bool started = false;

    void addRussianLine(const std::string&) override {}
    void addEnglishLine(const std::string& line) override {
        if (started || startPrefix.empty() || line.rfind(startPrefix, 0) != 0)
            return;
        started = true;
        ziv->clearReceived();
        times.markStart();
    }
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
    if (!simulate("identity=ITE2,itechip=8386,itereadus=" + std::to_string(readUs) +
                      ",itewriteus=" + std::to_string(writeUs),
                  s))
        return false;
    const auto database = dir / kIteDatabaseName;
    std::ofstream(database, std::ios::binary)
        << "Bench board PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 "
           "INIT=12 SLIN=13 KSI4=14 KSI5=15\n";
    TimingView view;
    view.ziv = s.ziv;
    view.file = dir / (writing ? "image.bin" : "dump.bin");
    if (writing)
        writeFile(*view.file, benchImage(kFlashKB * 1024));

    const Pauses pauses;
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
        view.times.markEnd();
        succeeded = logic.lastSucceeded() && view.started;
    }
    if (succeeded && !writing) {
        std::ifstream in(*view.file, std::ios::binary);
        const std::vector<std::uint8_t> dump{std::istreambuf_iterator<char>(in), {}};
        const auto flash =
            s.ziv->withTarget<sim::IteChip>([](const sim::IteChip& c) { return c.flash.bytes; });
        succeeded = dump == flash;
    }
    if (!succeeded) {
        std::fprintf(stderr, "the %s failed\n", writing ? "write" : "read");
        return false;
    }

    const std::uint64_t hostBytes = s.ziv->receivedBytes().size();
    const Exchange e = writing ? writeExchange() : readExchange();
    // A 'w' chunk is half a 256-byte block on the controller.
    const double deviceTime =
        (std::uint64_t{kBlocks} * readUs + (writing ? std::uint64_t{kChunks} * writeUs / 2 : 0)) *
        1e-6;
    const double pauseTime =
        std::chrono::duration<double>(writing ? pauses.beforeErase + pauses.beforeVerify
                                              : pauses.settle + pauses.beforeRead)
            .count();
    printResult({26, writing ? "block erase, write, verify" : "read", hostBytes, e.zivBytes,
                 e.answers, pauseTime, view.times.wall(),
                 wireMinimum(hostBytes, e.zivBytes, e.answers, deviceTime) + pauseTime,
                 view.times.cpu()});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t readUs = argOr(argc, argv, 1, 1000);
    const std::uint32_t writeUs = argOr(argc, argv, 2, 3000);
    const ScratchDir dir("ite_bench");
    printWireModel();
    std::printf("controller time: read %u us per 256-byte block, write %u us per 256 bytes\n",
                readUs, writeUs);
    return runPass(false, readUs, writeUs, dir.path) && runPass(true, readUs, writeUs, dir.path)
               ? 0
               : 1;
}
