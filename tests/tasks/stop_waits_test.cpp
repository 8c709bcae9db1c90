// A window closed (or a console stopped) while its worker waits on a silent or busy ZIV: the
// wait ends within half a second, and the memo says the operator stopped it instead of
// blaming the hardware. The bounds are the families' own, so a wait that runs out its bound
// shows plainly.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/operation_end.h"
#include "sim/sim_config.h"
#include "support/recording_view.h"
#include "tasks/ite/ite_logic.h"
#include "tasks/mec16xx/mec_logic.h"
#include "tasks/npce/npce_logic.h"
#include "tasks/nuvoton_jtag_form/nuv_logic.h"

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Timed only around the reset below, so it bounds how long stopping blocks, not how long the whole
// case ran.
constexpr auto kStopWithin = 500ms;
// Long enough for each case to reach its silent or busy wait.
constexpr auto kIntoTheWait = 400ms;

// One view serves every window: the recording task view plus the MEC, Nuvoton and ITE form views,
// so each logic can take it for both of its view dependencies. The ITE's Russian and English lines
// are kept with "ru:" and "en:" prefixes, which is what the ITE case expects.
class StopView final : public test::RecordingTaskView,
                       public MecFormView,
                       public NuvFormView,
                       public ite::IteFormView {
public:
    explicit StopView(test::Recorder& r) : RecordingTaskView(r) {}
    void addRussianLine(const std::string& l) override { r_.add("ru:" + l); }
    void addEnglishLine(const std::string& l) override { r_.add("en:" + l); }
};

// A fresh bench per case keeps recorded lines, written files and simulated device state from
// carrying over into the next case.
struct Bench {
    test::ScopedTempDir dir;
    test::Recorder rec;
    StopView view{rec};
    sim::SimSetup sim;
};

// Builds the window's logic and starts the operation; dropping what it returns is the
// window's stop request.
using Start = std::function<std::shared_ptr<void>(Bench&)>;

// The image is written and the open dialog's answer queued before the click, which asks for the
// file; the silent-erase option then leaves the worker waiting during erase.
std::shared_ptr<void> npceWrite(Bench& b) {
    std::ofstream(b.dir.path() / "image.bin", std::ios::binary) << std::string(4096, 'x');
    auto logic = std::make_shared<NpceWindowLogic>(NpceWindowDeps{b.sim.driver, b.view, b.view});
    b.view.answerOpenDialog(b.dir.path() / "image.bin");
    logic->NPCE_WRITEClick();
    return logic;
}

std::shared_ptr<void> npceRead(Bench& b) {
    auto logic = std::make_shared<NpceWindowLogic>(NpceWindowDeps{b.sim.driver, b.view, b.view});
    b.view.answerSaveDialog(b.dir.path() / "dump.bin");
    logic->NPCE_READClick();
    return logic;
}

// Erase needs no dialog; the busy-for-ever option keeps the simulated MEC busy, so the worker sits
// in its busy wait.
std::shared_ptr<void> mecErase(Bench& b) {
    auto logic = std::make_shared<MecWindowLogic>(MecWindowDeps{b.sim.driver, b.view, b.view});
    logic->BitBtn_MEC16_ERASEClick();
    return logic;
}

std::shared_ptr<void> mecRead(Bench& b) {
    auto logic = std::make_shared<MecWindowLogic>(MecWindowDeps{b.sim.driver, b.view, b.view});
    b.view.answerSaveDialog(b.dir.path() / "dump.bin");
    logic->BitBtn_RD_MEC16Click();
    return logic;
}

// The database holds one board line naming every pin. Setup and the connection check run, and
// their worker is awaited before the read starts, so the read's worker is the one waiting when the
// stop comes.
std::shared_ptr<void> iteRead(Bench& b) {
    const auto database = b.dir.path() / ite::kIteDatabaseName;
    std::ofstream(database, std::ios::binary)
        << "Board B PD0=1 PD1=2 PD2=3 PD3=4 PD4=5 PD5=6 PD6=7 PD7=8 BUSY=9 STB=10 AFD=11 "
           "INIT=12 SLIN=13 KSI4=14 KSI5=15\n";
    // Zero pauses let setup and the connection check finish quickly, leaving the time before the
    // stop for reaching the silent block.
    ite::Pauses quick{0ms, 0ms, 0ms, 0ms, 0ms, 1ms};
    auto logic = std::make_shared<ite::IteWindowLogic>(
        ite::IteWindowDeps{b.sim.driver, b.view, b.view, database, ite::kWaitBounds, quick});
    logic->ITE_ComboBox_MB_SWITCHSelect(2);
    logic->ITE_SETUP_BitBtnClick();
    logic->ITE_CHECK_CON_BitBtnClick();
    logic->waitForWorker();
    b.view.answerSaveDialog(b.dir.path() / "dump.bin");
    logic->ITE_READ_BitBtnClick();
    return logic;
}

// The settings file sits in the temp directory whose path the logic is given; settings and connect
// complete before the read is started.
std::shared_ptr<void> nuvRead(Bench& b) {
    std::ofstream(b.dir.path() / "NUVOTON.vss", std::ios::binary) << "i 02\r\nd 0B\r\n";
    auto logic = std::make_shared<NuvJtagWindowLogic>(
        NuvWindowDeps{b.sim.driver, b.view, b.view, b.dir.path()});
    logic->BitBtn_SETTINGSClick();
    logic->BitBtn_CONNECTClick();
    logic->waitForWorker();
    b.view.answerSaveDialog(b.dir.path() / "dump.bin");
    logic->BitBtn_NUV_JTAG_RDClick();
    return logic;
}

// The memo line that every case except the ITE one expects exactly once after the stop.
const std::string kStopped = std::string("memo:") + stop_text::kStopped;

TEST(StopRequest, EndsEveryWaitWithinHalfASecondAndBlamesNoHardware) {
    struct Case {
        const char* what;
        const char* options;
        Start start;
        Lines stopLines;  // what the memo says instead
        Lines blamed;     // the hardware's failure lines, which must not appear
    } cases[] = {
        {"npce write, silent erase",
         "identity=NPCE,npcesilent=erase:1",
         npceWrite,
         {kStopped},
         {"memo:** Lost contact with the chip or ERROR timeout **"}},
        {"npce read, silent block",
         "identity=NPCE,npcesilent=read:5",
         npceRead,
         {kStopped},
         {"memo:ERROR timeout. Corrupted data !? "}},
        {"mec erase, busy for ever",
         "identity=V42,mecbusyforever",
         mecErase,
         {kStopped},
         {"memo:Потеряна связь с MEC16 (E104)"}},
        {"mec read, silent block",
         "identity=V42,mecsilent=read:5",
         mecRead,
         {kStopped},
         {"memo:Lost communication with MEC (P103)."}},
        {"ite read, silent block",
         "identity=ITE2,itesilentat=read:5",
         iteRead,
         {"ru:Остановлено оператором.", "en:Stopped by the operator."},
         {"en:ERROR reading block ->5"}},
        {"nuvoton jtag read, silent block",
         "identity=NUV_EPM240,nuvsilent=read:5",
         nuvRead,
         {kStopped},
         {"memo:!!! No answer from the programmer or timeout. Break. !!!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(c.options, b.sim, error)) << error;
        std::shared_ptr<void> window = c.start(b);
        std::this_thread::sleep_for(kIntoTheWait);
        // No stop line may appear before the stop, so its later presence is caused by the reset.
        for (const std::string& line : c.stopLines) ASSERT_FALSE(b.rec.contains(line));
        const auto stopped = Clock::now();
        window.reset();
        EXPECT_LT(Clock::now() - stopped, kStopWithin);
        for (const std::string& line : c.stopLines) {
            const Lines all = b.rec.lines();
            // Counted rather than just looked for, so a stop reported twice fails.
            EXPECT_EQ(std::count(all.begin(), all.end(), line), 1) << line;
        }
        // The hardware's failure lines must be absent, showing the wait ended because of the stop
        // and not by running out its own bound.
        for (const std::string& line : c.blamed) EXPECT_FALSE(b.rec.contains(line)) << line;
        // Any "MB powered?" report would blame the board's power.
        for (const std::string& line : b.rec.lines())
            EXPECT_EQ(line.find("MB powered?"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace ziv
