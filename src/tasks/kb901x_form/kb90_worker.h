#pragma once
// ReadThread_KB90: one read pass, or one write pass with its verification, of the KB90xx
// flash. While it runs it alone uses the window's link, pass data and dump file.

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "core/colour.h"
#include "core/windows.h"
#include "link/programmer_link.h"
#include "tasks/kb901x_form/kb90_protocol.h"

namespace ziv {

// The operation state; the names are its state texts.
enum class Kb90State { NONE, Reading, Writing };
const char* stateText(Kb90State state);

// What the window's logic and its worker ask of the window. Calls may come from the
// worker's thread.
class Kb90WindowView {
public:
    virtual ~Kb90WindowView() = default;
    virtual void addLine(const std::string& line) = 0;  // KB901X_Memo
    virtual void clearMemo() = 0;
    virtual void setGaugeColour(Rgb colour) = 0;  // CGauge_KB901X, maximum kb90::kGaugeMax
    virtual void setGaugeProgress(std::int64_t progress) = 0;
    virtual void setReadEnabled(bool enabled) = 0;   // KB901X_READ
    virtual void setWriteEnabled(bool enabled) = 0;  // KB901X_WRITE
    virtual void setExitEnabled(bool enabled) = 0;   // EXIT_KB901X
};

// Shared by the window and its worker, owned by one of them at a time: the window fills
// it while the state is NONE, the worker uses it until its finish sets NONE again.
struct Kb90PassData {
    std::uint32_t blockCounter = 0;
    std::array<std::uint8_t, kb90::kFlashSize> image{};
    std::unique_ptr<std::ofstream> dumpFile;
    // The pass ended with the success signal.
    bool succeeded = false;
};

namespace kb90_text {
inline constexpr char kDumpWriteFailed[] = "!!! Error writing the file !!! ";
}

struct Kb90PassContext {
    ProgrammerLink& link;
    Kb90WindowView& view;
    std::atomic<Kb90State>& state;
    Kb90PassData& data;
    // The ZENTAB board was selected when the pass started.
    bool externalBoard;
    kb90::WaitBounds bounds;
    // Requested once the owning window is going away: the pass ends at the next block.
    std::stop_token stop;
};

class ReadThread_KB90 {
public:
    explicit ReadThread_KB90(Kb90PassContext context) : c_(std::move(context)) {}
    // The thread body: the pass chosen by the state, then the common finish.
    void Execute();

private:
    void readPass();
    void writePass();
    void verify();
    void lostCommunication();
    void signal(std::uint8_t signalByte);
    void closeDumpFile();
    void finish();
    void setGauge(std::uint32_t blocks);
    bool stopping() const { return c_.stop.stop_requested(); }

    Kb90PassContext c_;
};

}  // namespace ziv
