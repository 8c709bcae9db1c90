// MEC16xx transfer timing over the simulated ZIV with its wire model: 921600 baud 8N1, the
// 2 ms latency timer, and a stated time on the controller per 1024-byte block read and per
// 256-byte page programmed. For a MAIN+INFO read and a whole MAIN write (the family has no
// verify pass) it prints the wall time of the worker's transfer, the wire-and-device
// minimum for the bytes exchanged, their ratio, and the process CPU time spent meanwhile.
//
//   mec_bench [READ_US_PER_BLOCK [WRITE_US_PER_PAGE]]   (defaults 1000 and 1000)

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "tasks/mec16xx/mec_logic.h"

namespace {

using namespace ziv;
using namespace ziv::bench;

// Marks the start of the transfer at the handler's last line, before the worker starts.
class TimingView final : public QuietView<MecFormView> {
public:
    std::shared_ptr<sim::SimZiv> ziv;
    PassTimes times;
    bool started = false;

    void addLine(const std::string& line) override {
        // The read's line comes again before INFO: only its first counts.
        if (!started && (line == mec_text::kRegFf3908Read || line == mec_text::kWroteFf3904Zero)) {
            started = true;
            ziv->clearReceived();
            times.markStart();
        }
    }
};

bool runPass(bool writing, std::uint32_t readUs, std::uint32_t writeUs,
             const std::filesystem::path& dir) {
    sim::SimSetup s;
    if (!simulate("identity=V42,mecreadus=" + std::to_string(readUs) +
                      ",mecwriteus=" + std::to_string(writeUs),
                  s))
        return false;
    TimingView view;
    view.ziv = s.ziv;
    view.file = dir / (writing ? "image.bin" : "dump.bin");
    if (writing)
        writeFile(*view.file, benchImage(mec::kMainSize));
    bool succeeded = false;
    {
        MecWindowLogic logic(MecWindowDeps{s.driver, view, view});
        logic.CheckBox_MEC16_RDClick(true);
        writing ? logic.BitBtn_MEC16_WRITEClick() : logic.BitBtn_RD_MEC16Click();
        logic.waitForWorker();
        view.times.markEnd();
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
    const double targetTime = writing ? pages * writeUs * 1e-6 : blocks * readUs * 1e-6;
    printResult({18,
                 writing ? "write MAIN" : "read MAIN+INFO",
                 hostBytes,
                 zivBytes,
                 {},
                 {},
                 view.times.wall(),
                 wireMinimum(hostBytes, zivBytes, answers, targetTime),
                 view.times.cpu()});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t readUs = argOr(argc, argv, 1, 1000);
    const std::uint32_t writeUs = argOr(argc, argv, 2, 1000);
    const ScratchDir dir("mec_bench");
    printWireModel();
    std::printf("controller time: read %u us per block, program %u us per page\n", readUs, writeUs);
    return runPass(false, readUs, writeUs, dir.path) && runPass(true, readUs, writeUs, dir.path)
               ? 0
               : 1;
}
