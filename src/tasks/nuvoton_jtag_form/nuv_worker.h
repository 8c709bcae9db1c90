#pragma once
// ReadThread_JTAG_NUV: the Nuvoton JTAG window's long phases, chosen by NuvState: playing
// the vector file, reading the flash, and erasing it before writing an image. While it runs
// it alone uses the window's link, pass data and dump file.

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/dump_file.h"
#include "core/task_view.h"
#include "link/programmer_link.h"
#include "tasks/nuvoton_jtag_form/nuv_protocol.h"

namespace ziv {

// The operation state; the names are its state texts.
enum class NuvState { NONE, TXT_SEND, NUVOTON_READ, ERASE_NUVOTON };
const char* stateText(NuvState state);

// How the last read or write ended; empty before the first.
enum class NuvResult { None, OK, ERROR };

namespace nuv_button {
inline constexpr ButtonId kSettings = "BitBtn_SETTINGS";
inline constexpr ButtonId kConnect = "BitBtn_CONNECT";
inline constexpr ButtonId kRead = "BitBtn_NUV_JTAG_RD";
inline constexpr ButtonId kWrite = "BitBtn_NUV_JTAG_WR";
inline constexpr ButtonId kExit = "BitBtn_EXIT_NUV";
inline constexpr ButtonId kFileOpen = "BitBtnFILE_OPEN";
}  // namespace nuv_button

namespace nuv_colour {
inline constexpr Rgb kMagenta{255, 0, 255};
}

namespace nuv_text {
inline constexpr char kSendingStart[] = "Sending start: ";
inline constexpr char kSendingEnd[] = "Sending end:   ";
inline constexpr char kReady[] = "I`m ready to READ or WRITE.";
inline constexpr char kReading[] = "Reading ...       ";
inline constexpr char kReadComplete[] = "Reading complete. ";
inline constexpr char kErasing[] = "Erase blocks... ";
inline constexpr char kEraseComplete[] = "Erase complete! ";
inline constexpr char kStatus[] = "    status=";
inline constexpr char kWriting[] = "Write bytes ... ";
inline constexpr char kWriteComplete[] = "Write complete! ";
inline constexpr char kFaultFirst[] = "FAULT first !=22  ";
inline constexpr char kFaultData[] = "FAULT A_gr  !=22h  ";
inline constexpr char kFaultCommit[] = "FAULT B_gr  !=22h  ";
// Where a wait on the ZIV ran out: the operation ends through its failure path.
inline constexpr char kNoAnswer[] = "!!! No answer from the programmer or timeout. Break. !!!";
inline constexpr char kStaysBusy[] = "!!! The flash stays busy. Break. !!! status=";
inline constexpr char kVectorLineSkipped[] = "Vector file line ";
inline constexpr char kVectorLineSkippedEnd[] = " skipped: its field is incomplete.";
inline constexpr char kNoUsableVector[] = "!!! Not one usable line in the vector file ";
inline constexpr char kNoUsableVectorEnd[] = ". Break. !!!";
}  // namespace nuv_text

// Two upper-case hexadecimal digits.
std::string hex2(std::uint8_t value);

// What the window hands its worker for one phase, owned by the worker until it ends.
struct NuvPassData {
    std::ifstream vectorFile;
    std::filesystem::path vectorPath;
    std::unique_ptr<DumpFile> dump;
    std::vector<std::uint8_t> image;  // the write's image, kFlashSize bytes
    std::string identity;
    // How the phase failed: the ZIV fell silent, or the operator stopped it.
    bool silent = false;
    bool stopped = false;
};

// The window's side of a phase's end, callable from the worker's thread.
class NuvWindowSide {
public:
    virtual ~NuvWindowSide() = default;
    virtual void setButton(ButtonId button, bool enabled) = 0;
    // Send settings on, the other steps off (the state is left to the caller).
    virtual void resetButtons() = 0;
    virtual void startMessageTimer() = 0;
};

struct NuvPassContext {
    ProgrammerLink& link;
    TaskView& view;
    NuvWindowSide& window;
    std::atomic<NuvState>& state;
    std::atomic<NuvResult>& result;
    NuvPassData& data;
    nuv::WaitBounds bounds;
    // Asked once the owning window is going away: the phase ends at its next step.
    std::stop_token stop;
};

class ReadThread_JTAG_NUV {
public:
    explicit ReadThread_JTAG_NUV(NuvPassContext context) : c_(std::move(context)) {}
    void Execute();

private:
    void sendVectors();
    void read();
    void eraseAndWrite();
    bool erase();
    bool write();
    bool batchAccepted(std::optional<std::uint8_t> answer, const char* fault);
    bool relaxed() const;
    void noAnswer();
    void keepPartialDump();
    void buzzer(std::string_view name);
    // The end of a read or write: the result, the buttons, then the timer.
    void endOperation(bool ok);
    bool stopping() const { return c_.stop.stop_requested() || c_.link.stopRequested(); }
    // The failure line, or the operator's stop in its place (said once).
    void failureLine(const std::string& line);

    NuvPassContext c_;
    nuv::DebugBatch batch_;
};

}  // namespace ziv
