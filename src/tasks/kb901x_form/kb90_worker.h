#pragma once
// ReadThread_KB90: one read pass, or one write pass with its verification, of the KB90xx
// flash. While it runs it alone uses the window's link, pass data and dump file.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "core/dump_file.h"
#include "core/task_view.h"
#include "link/programmer_link.h"
#include "tasks/kb901x_form/kb90_protocol.h"

namespace ziv {

// The operation state; the names are its state texts.
enum class Kb90State { NONE, Reading, Writing };
const char* stateText(Kb90State state);

namespace kb90_button {
inline constexpr ButtonId kRead = "KB901X_READ";
inline constexpr ButtonId kWrite = "KB901X_WRITE";
inline constexpr ButtonId kExit = "EXIT_KB901X";
inline constexpr ButtonId kAll[] = {kRead, kWrite, kExit};
}  // namespace kb90_button

// Shared by the window and its worker, owned by one of them at a time: the window fills
// it while the state is NONE, the worker uses it until its finish sets NONE again.
struct Kb90PassData {
    std::uint32_t blockCounter = 0;
    std::array<std::uint8_t, kb90::kFlashSize> image{};
    std::unique_ptr<DumpFile> dump;
    // The pass ended with the success signal.
    bool succeeded = false;
};

struct Kb90PassContext {
    ProgrammerLink& link;
    TaskView& view;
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
    void finish();
    void setGauge(std::uint32_t blocks);
    bool stopping() const { return c_.stop.stop_requested(); }

    Kb90PassContext c_;
};

}  // namespace ziv
