#pragma once
// ReadThread_ITE: the ITE window's long operations (the connection check, the read, and the
// two write paths with their erase and verify), chosen by ITE_Mode. While it runs it alone
// uses the window's link, image, dump file and the identification it updates.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/dump_file.h"
#include "tasks/ite/ite_protocol.h"
#include "tasks/ite/ite_settings.h"
#include "tasks/ite/ite_view.h"

namespace ziv::ite {

// ITE_Mode; the names are its texts.
enum class IteMode {
    NONE,
    Check_connection,
    INIT_READ_ITE,
    READ_ITE,
    WRITE_ITE_step_one,
    WRITE_ITE_8580
};
const char* modeText(IteMode mode);

// Shared by the window and its worker, owned by one of them at a time: the window while
// ITE_Mode is NONE, the worker until its end sets NONE again (its last act).
struct IteShared {
    std::atomic<IteMode> ITE_Mode{IteMode::NONE};
    std::uint16_t ITE_ChipID = 0;
    Settings settings;
    std::vector<std::uint8_t> ITE_Image = std::vector<std::uint8_t>(kLargestFlashKB * 1024, 0xFF);
    std::unique_ptr<DumpFile> ITE_DumpFile;
    // The selected entry is the external board.
    bool external = false;
    // CheckBox_BL_SEC as it was when the write started.
    bool blockErase = true;
    // The last operation ended with the success signal.
    bool succeeded = false;
};

struct IteContext {
    ProgrammerLink& link;
    IteFormView& view;
    IteShared& shared;
    WaitBounds bounds;
    Pauses pauses;
    std::stop_token stop;
};

// The verify's report ends after this many differences.
inline constexpr int kMismatchLimit = 16;
// The block erase's status polls, and the status of a good erased block.
inline constexpr int kStatusPolls = 10;
inline constexpr std::uint8_t kGoodEraseStatus = 0xFC;
// The 8580 erase-status rounds.
inline constexpr int kErasePolls8580 = 11;

// Reports a silent or refusing ZIV with the step's code in both logs.
void ITE_ReportNoAnswer(IteFormView& view, const std::string& code);

class ReadThread_ITE {
public:
    explicit ReadThread_ITE(IteContext context) : c_(std::move(context)) {}
    void Execute();

private:
    Link link() const { return {c_.link, c_.bounds}; }
    bool stopping() const { return c_.stop.stop_requested() || c_.link.stopRequested(); }
    // A failure's lines, or the operator's stop in their place (said once, in both logs).
    void failure(const Msg& message, const std::string& tail = "");
    void noAnswer(const std::string& code);
    void power(bool on);

    void checkConnection();
    bool readPreparation();
    void read();
    void writeStepOne();
    bool chipErase();
    bool blockErase();
    void verifyStepOne();
    void write8580();
    bool blankCheck8580();
    bool writeBlocks8580();
    void verify8580();

    void ITE_EndOperation(std::uint8_t signal);
    void ITE_EndOperationTimed(std::uint8_t signal);
    void failDump();
    void gauge(Rgb colour, std::int64_t max);
    std::uint32_t flashBytes() const { return c_.shared.settings.ITE_FlashKB * 1024u; }

    IteContext c_;
    bool stopShown_ = false;
};

}  // namespace ziv::ite
