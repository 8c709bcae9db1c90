// NPCE pass timing over the simulated ZIV with its wire model: 921600 baud 8N1, the 2 ms
// latency timer, and a stated time on the NPCE per block read, per page programmed and for
// the erase. For a full read and a full erase-write-and-verify it prints the wall time, the
// wire-and-device minimum for the bytes exchanged, their ratio, and the process CPU time
// spent meanwhile.
//
//   npce_bench [READ_US_PER_BLOCK [WRITE_US_PER_PAGE [ERASE_US]]]
//   (defaults 1000, 3000 and 200000)

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "sim/npce_flash.h"
#include "tasks/npce/npce_logic.h"

namespace {

using namespace ziv;
using namespace ziv::bench;

// Marks the start of the operation (the window's line before the worker starts) and its end
// (the worker's last button call).
class TimingView final : public QuietView<TaskView> {
public:
    std::shared_ptr<sim::SimZiv> ziv;
    PassTimes times;
    PassEnd passEnd;

    void addLine(const std::string& line) override {
        if (line == npce_text::kReading || line == npce_text::kErase) {
            // The check's traffic is over; count only the operation's bytes.
            ziv->clearReceived();
            times.markStart();
        }
    }
    void setButtonEnabled(ButtonId button, bool on) override {
        if (button == npce_button::kExit && on)
            passEnd.mark(times);
    }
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
    if (!simulate("identity=NPCE,npcereadus=" + std::to_string(t.readUs) + ",npcewriteus=" +
                      std::to_string(t.writeUs) + ",npceeraseus=" + std::to_string(t.eraseUs),
                  s))
        return false;
    TimingView view;
    view.ziv = s.ziv;
    view.file = dir / (writing ? "image.bin" : "dump.bin");
    if (writing)
        writeFile(*view.file, benchImage(npce::kFlashSize));
    bool succeeded = false;
    {
        NpceWindowLogic logic(NpceWindowDeps{s.driver, view, view});
        writing ? logic.NPCE_WRITEClick() : logic.NPCE_READClick();
        view.passEnd.wait();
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
    const double deviceTime =
        (blocks * t.readUs + (writing ? pages * t.writeUs + t.eraseUs : 0)) * 1e-6;
    printResult({26,
                 writing ? "erase, write and verify" : "read",
                 hostBytes,
                 e.zivBytes,
                 {},
                 {},
                 view.times.wall(),
                 wireMinimum(hostBytes, e.zivBytes, e.answers, deviceTime),
                 view.times.cpu()});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Times t{argOr(argc, argv, 1, 1000), argOr(argc, argv, 2, 3000),
                  argOr(argc, argv, 3, 200000)};
    const ScratchDir dir("npce_bench");
    printWireModel();
    std::printf("NPCE time: read %u us per block, program %u us per page, erase %u us\n", t.readUs,
                t.writeUs, t.eraseUs);
    return runPass(false, t, dir.path) && runPass(true, t, dir.path) ? 0 : 1;
}
