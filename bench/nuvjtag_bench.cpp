// Nuvoton JTAG pass timing over the simulated ZIV with its wire model: 921600 baud 8N1, the
// 2 ms latency timer, and a stated time on the EC per block read, per page programmed and per
// sector erased. After the settings and the vector file it times a full read and a full
// erase-and-write, and prints the wall time, the wire-and-device minimum for the bytes and
// answers actually exchanged, their ratio, and the process CPU time spent meanwhile.
//
//   nuvjtag_bench [READ_US_PER_BLOCK [WRITE_US_PER_PAGE [ERASE_US_PER_SECTOR]]]
//   (defaults 500, 1000 and 30000)

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "core/program_folder.h"
#include "sim/nuv_jtag.h"
#include "tasks/nuvoton_jtag_form/nuv_logic.h"

namespace {

using namespace ziv;
using namespace ziv::bench;

// What crossed the wire while counting: bytes each way, and the answers the PC waited for
// (a write followed by a wait or a read), each of which the latency timer holds back.
struct Traffic {
    std::atomic<bool> counting{false};
    std::atomic<std::uint64_t> hostBytes{0}, zivBytes{0}, answers{0};
    std::atomic<bool> awaiting{false};

    void wrote(std::uint32_t n) {
        if (!counting)
            return;
        hostBytes += n;
        awaiting = true;
    }
    void waited() {
        if (counting && awaiting.exchange(false))
            ++answers;
    }
    void received(std::uint32_t n) {
        if (counting)
            zivBytes += n;
    }
};

class CountingDevice final : public FtdiDevice {
public:
    CountingDevice(std::unique_ptr<FtdiDevice> inner, Traffic& traffic)
        : inner_(std::move(inner)), t_(traffic) {}
    FtStatus resetDevice() override { return inner_->resetDevice(); }
    FtStatus setBaudRate(std::uint32_t baud) override { return inner_->setBaudRate(baud); }
    FtStatus setDataCharacteristics(std::uint8_t w, FtStopBits s, FtParity p) override {
        return inner_->setDataCharacteristics(w, s, p);
    }
    FtStatus setTimeouts(std::uint32_t r, std::uint32_t w) override {
        return inner_->setTimeouts(r, w);
    }
    FtStatus setLatencyTimer(std::uint8_t ms) override { return inner_->setLatencyTimer(ms); }
    FtStatus getDriverVersion(std::uint32_t& v) override { return inner_->getDriverVersion(v); }
    FtStatus write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
        const FtStatus s = inner_->write(data, count, written);
        t_.wrote(written);
        return s;
    }
    FtStatus read(std::uint8_t* data, std::uint32_t count, std::uint32_t& received) override {
        t_.waited();
        const FtStatus s = inner_->read(data, count, received);
        t_.received(received);
        return s;
    }
    FtStatus getStatus(QueueStatus& status) override { return inner_->getStatus(status); }
    FtStatus purge(std::uint32_t mask) override { return inner_->purge(mask); }
    FtStatus close() override { return inner_->close(); }
    bool waitForQueued(std::uint32_t count, std::chrono::milliseconds bound) override {
        t_.waited();
        return inner_->waitForQueued(count, bound);
    }
    bool waitForTransmitted(std::chrono::milliseconds bound) override {
        return inner_->waitForTransmitted(bound);
    }
    std::string lastFailure() const override { return inner_->lastFailure(); }

private:
    std::unique_ptr<FtdiDevice> inner_;
    Traffic& t_;
};

class CountingDriver final : public FtdiDriver {
public:
    CountingDriver(std::shared_ptr<FtdiDriver> inner, Traffic& traffic)
        : inner_(std::move(inner)), t_(traffic) {}
    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        return inner_->createDeviceInfoList(count);
    }
    FtStatus open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) override {
        std::unique_ptr<FtdiDevice> inner;
        const FtStatus s = inner_->open(index, inner);
        if (inner)
            device = std::make_unique<CountingDevice>(std::move(inner), t_);
        return s;
    }
    std::string openFailure(std::uint32_t index) const override {
        return inner_->openFailure(index);
    }
    std::string name() const override { return inner_->name(); }

private:
    std::shared_ptr<FtdiDriver> inner_;
    Traffic& t_;
};

bool startsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Marks the start of the operation (the worker's first memo line) and its end (the worker
// arming the message timer, its last step).
class TimingView final : public QuietView<NuvFormView> {
public:
    explicit TimingView(Traffic& traffic) : traffic_(traffic) {}
    PassTimes times;

    void addLine(const std::string& line) override {
        if (startsWith(line, nuv_text::kReading) || startsWith(line, nuv_text::kErasing)) {
            times.markStart();
            traffic_.counting = true;
        }
    }
    void setMessageTimerEnabled(bool on) override {
        if (!on || !traffic_.counting)
            return;
        traffic_.counting = false;
        times.markEnd();
    }

private:
    Traffic& traffic_;
};

struct Times {
    std::uint32_t readUs, writeUs, eraseUs;
};

bool runPass(bool writing, const Times& t, const std::filesystem::path& dir) {
    sim::SimSetup s;
    if (!simulate("identity=NUV_EPM240,nuvreadus=" + std::to_string(t.readUs) + ",nuvwriteus=" +
                      std::to_string(t.writeUs) + ",nuverasus=" + std::to_string(t.eraseUs),
                  s))
        return false;
    Traffic traffic;
    auto driver = std::make_shared<CountingDriver>(s.driver, traffic);
    TimingView view(traffic);
    view.file = dir / (writing ? "image.bin" : "dump.bin");
    const std::vector<std::uint8_t> image = benchImage(nuv::kFlashSize);
    if (writing)
        writeFile(*view.file, image);
    NuvResult result = NuvResult::None;
    {
        // The vector file beside the program.
        NuvJtagWindowLogic logic(NuvWindowDeps{driver, view, view, programFolder()});
        logic.BitBtn_SETTINGSClick();
        logic.BitBtn_CONNECTClick();
        logic.waitForWorker();
        if (!logic.enabled(nuv_button::kRead)) {
            std::fprintf(stderr, "the settings or the ID check failed\n");
            return false;
        }
        writing ? logic.BitBtn_NUV_JTAG_WRClick() : logic.BitBtn_NUV_JTAG_RDClick();
        logic.waitForWorker();
        result = logic.result();
        if (logic.messageTimerPending())
            logic.Timer_MSG_ERTimer();
    }
    const auto flash =
        s.ziv->withTarget<sim::NuvEcChip>([](const sim::NuvEcChip& ec) { return ec.flash.bytes; });
    if (result != NuvResult::OK || (writing && flash != image)) {
        std::fprintf(stderr, "the %s failed\n", writing ? "write" : "read");
        return false;
    }

    const double deviceTime = (writing ? nuv::kSectorCount * t.eraseUs + nuv::kPageCount * t.writeUs
                                       : nuv::kPageCount * t.readUs) *
                              1e-6;
    printResult({16,
                 writing ? "erase and write" : "read",
                 traffic.hostBytes,
                 traffic.zivBytes,
                 traffic.answers.load(),
                 {},
                 view.times.wall(),
                 wireMinimum(traffic.hostBytes, traffic.zivBytes, traffic.answers, deviceTime),
                 view.times.cpu()});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Times t{argOr(argc, argv, 1, 500), argOr(argc, argv, 2, 1000),
                  argOr(argc, argv, 3, 30000)};
    const ScratchDir dir("nuvjtag_bench");
    printWireModel();
    std::printf("EC time: read %u us per block, program %u us per page, erase %u us per sector\n",
                t.readUs, t.writeUs, t.eraseUs);
    return runPass(false, t, dir.path) && runPass(true, t, dir.path) ? 0 : 1;
}
