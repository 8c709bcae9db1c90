#pragma once
// ReadThread_NPCE: one read pass, or the erase, blank check, write pass and verification of
// the NPCE flash. While it runs it alone uses the window's link, pass data and dump file.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "core/dump_file.h"
#include "core/task_view.h"
#include "link/programmer_link.h"
#include "tasks/npce/npce_protocol.h"

namespace ziv {

// The operation state; the names are its state texts.
enum class NpceState { NONE, Reading_NPCE, Write_NPCE };
const char* stateText(NpceState state);

namespace npce_button {
inline constexpr ButtonId kRead = "NPCE_READ";
inline constexpr ButtonId kWrite = "NPCE_WRITE";
inline constexpr ButtonId kExit = "EXIT_NPCE";
inline constexpr ButtonId kAll[] = {kRead, kWrite, kExit};
}  // namespace npce_button

// Shared by the window and its worker, owned by one of them at a time: the window fills
// it while the state is NONE, the worker uses it until its end sets NONE again.
struct NpcePassData {
    std::uint32_t blockCounter = 0;
    std::array<std::uint8_t, npce::kFlashSize> image{};
    std::unique_ptr<DumpFile> dump;
    // The operation ended with the success signal.
    bool succeeded = false;
};

struct NpcePassContext {
    ProgrammerLink& link;
    TaskView& view;
    std::atomic<NpceState>& state;
    NpcePassData& data;
    npce::WaitBounds bounds;
    // Requested once the owning window is going away: the pass ends at its next wait.
    std::stop_token stop;
};

class ReadThread_NPCE {
public:
    explicit ReadThread_NPCE(NpcePassContext context) : c_(std::move(context)) {}
    // The thread body: the read pass, or the erase and blank check followed by the write
    // pass and its verification, as the state says; then the common end.
    void Execute();

private:
    void readPass();
    bool eraseAndBlankCheck();
    void writePass();
    void verify();
    // A failure that ends with the line, the time line, the failure signal and the finish.
    void fail(const char* line);
    void timeLine();
    void signal(std::uint8_t signalByte) { npce::signal(c_.link, signalByte, closing()); }
    void end();
    bool stopping() const { return c_.stop.stop_requested() || c_.link.stopRequested(); }
    // Whether the answer came; one that did not marks the ZIV silent.
    bool heard(bool answered);
    // The bounds of the exchanges that close a pass: a silent ZIV's answers are not awaited,
    // so the failure is over as soon as it is shown.
    npce::WaitBounds closing() const;
    // The failure line, or the operator's stop in its place (said once).
    void failureLine(const std::string& line);

    NpcePassContext c_;
    bool silent_ = false;
    bool stopShown_ = false;
};

}  // namespace ziv
