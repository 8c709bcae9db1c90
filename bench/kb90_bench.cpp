// KB90xx pass timing over the simulated ZIV with its wire model: 921600 baud 8N1, the 2 ms
// latency timer, and a stated time per block on the controller. For a full read and a full
// write-and-verify it prints the wall time, the wire-limited minimum for the bytes
// exchanged, their ratio, and the process CPU time spent meanwhile.
//
//   kb90_bench [READ_US_PER_BLOCK [WRITE_US_PER_BLOCK]]   (defaults 1000 and 3000)

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "sim/ene_kb90.h"
#include "tasks/kb901x_form/kb90_logic.h"

namespace {

using namespace ziv;
using namespace ziv::bench;

// Marks the start of the pass (the window's last line before the worker starts) and its end
// (the worker's last button call).
class TimingView final : public QuietView<Kb90FormView> {
public:
    std::shared_ptr<sim::SimZiv> ziv;
    PassTimes times;
    PassEnd passEnd;
    bool succeeded = false;

    void addLine(const std::string& line) override {
        if (line == kb90_text::kReading || line == kb90_text::kWriting) {
            // The check's traffic is over; count only the pass's bytes.
            ziv->clearReceived();
            times.markStart();
        }
        if (line == kb90::text::kReadDone || line == kb90::text::kWrittenWell)
            succeeded = true;
    }
    void setButtonEnabled(ButtonId button, bool on) override {
        if (button == kb90_button::kExit && on)
            passEnd.mark(times);
    }
};

struct Exchange {
    std::uint64_t zivBytes;  // answer bytes the ZIV sends during the pass
    std::uint64_t answers;   // answers awaited, each held back by the latency timer
};

bool runPass(bool writing, std::uint32_t readUs, std::uint32_t writeUs,
             const std::filesystem::path& dir) {
    sim::SimSetup s;
    if (!simulate(
            "kb90readus=" + std::to_string(readUs) + ",kb90writeus=" + std::to_string(writeUs), s))
        return false;
    TimingView view;
    view.ziv = s.ziv;
    view.file = dir / (writing ? "image.bin" : "dump.bin");
    if (writing)
        writeFile(*view.file, benchImage(kb90::kFlashSize));
    {
        Kb90WindowLogic logic(Kb90WindowDeps{s.driver, view, view, dir / "none.txt"});
        writing ? logic.KB901X_WRITEClick() : logic.KB901X_READClick();
        view.passEnd.wait();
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
    const double targetTime = writing ? n * (readUs + writeUs) * 1e-6 : n * readUs * 1e-6;
    printResult({18,
                 writing ? "write and verify" : "read",
                 hostBytes,
                 e.zivBytes,
                 {},
                 {},
                 view.times.wall(),
                 wireMinimum(hostBytes, e.zivBytes, e.answers, targetTime),
                 view.times.cpu()});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t readUs = argOr(argc, argv, 1, 1000);
    const std::uint32_t writeUs = argOr(argc, argv, 2, 3000);
    const ScratchDir dir("kb90_bench");
    printWireModel();
    std::printf("controller time per block: read %u us, program %u us\n", readUs, writeUs);
    return runPass(false, readUs, writeUs, dir.path) && runPass(true, readUs, writeUs, dir.path)
               ? 0
               : 1;
}
