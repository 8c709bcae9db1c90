#pragma once
// The version-2 ZIV's serial bootloader as the firmware worker drives it: the firmware's
// boot entry ('?'), the wake-up ('U' until a greeting ending in 0x11), the upload of the
// image as Intel HEX records, and "g" to run the new firmware. All at 115200 baud.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

#include "app/hex_image.h"
#include "app/update_logic.h"
#include "link/programmer_link.h"

namespace ziv {

class MainWindowTimers;

namespace boot_text {
inline constexpr char kGoToBoot[] = "Command go to BOOT ... ";
inline constexpr char kFaultAnswer[] = "*** FAULT ANSWER. PLEASE push reset button ***";
inline constexpr char kPushReset[] = "*** PLEASE PUSH RESET BUTTON ! ***";
inline constexpr char kNoReset[] =
    "You did not press the reset button or error response BOOT_loader";
inline constexpr char kConnected[] = "BOOT M88 connected - ";
inline constexpr char kUpdateFirmware[] = "Update firmware ... ";
inline constexpr char kFormatError[] = "Error format .hex file for M88!";
inline constexpr char kFlashError[] = "Flashing M88 error!";
inline constexpr char kExitBoot[] = "Exit from BOOT and RUN ... ";
inline constexpr char kEndRecordSent[] = "отправлено EOF корректно";
inline constexpr char kEndRecordShort[] = "отправлено МЕНЬШЕ байт";
// Lines of the bounded waits: each is followed by the failure it leads to.
inline constexpr char kNoAnswerTo[] = "No answer from BOOT_loader to ";
inline constexpr char kWithin[] = " within ";
inline constexpr char kNotSent[] = " not sent within ";
inline constexpr char kReplyTooLong[] = "BOOT_loader reply too long for record ";
}  // namespace boot_text

namespace boot_bytes {
inline constexpr std::uint8_t kEnterBootloader = '?';
inline constexpr std::uint8_t kAgrees = '!';
inline constexpr std::uint8_t kWakeProbe = 'U';
inline constexpr std::uint8_t kXon = 0x11;
inline constexpr std::uint8_t kRefusalMark = '-';
inline constexpr char kProgramFlash[] = "pf\n";
inline constexpr char kEndRecord[] = ":00000001FF\n";
inline constexpr char kRun[] = "g\n";
}  // namespace boot_bytes

namespace boot_link {
inline constexpr std::chrono::milliseconds kTimeout{300};
inline constexpr int kBootEntryReads = 5;
inline constexpr int kWakeAttempts = 3;
inline constexpr std::size_t kAnswerBufferSize = 16;
inline constexpr std::size_t kRecordReplyBufferSize = 16;
inline constexpr std::uint32_t kRecordBytes = 16;
inline constexpr std::uint32_t kProgramReplyLength = 7;
inline constexpr std::uint32_t kEndReplyLength = 7;
inline constexpr std::uint32_t kRunReplyLength = 5;
}  // namespace boot_link

// How long the worker waits for each answer of the bootloader. The M88 writes a record in
// milliseconds; these leave room for a slow USB stack and a busy machine.
struct BootloaderBounds {
    // Between two 'U' probes while nothing has come back.
    std::chrono::milliseconds probeInterval{20};
    // The wake-up as a whole, in case Timer_5SEC never fires (no event loop running it).
    std::chrono::milliseconds wakeUp{10000};
    std::chrono::milliseconds programReply{10000};
    std::chrono::milliseconds transmitDrain{2000};
    std::chrono::milliseconds recordReply{5000};
    std::chrono::milliseconds endReply{5000};
    std::chrono::milliseconds runReply{5000};
};

// Sends '?' at the firmware's speed; true when the firmware answers '!' within five reads.
bool enterBootloader(ProgrammerLink& link);

struct WakeUpInputs {
    MainWindowTimers& timers;
    std::atomic<bool>& fiveSecondsElapsed;
    std::stop_token stop;
    const BootloaderBounds& bounds;
};

// Switches the link to the bootloader's speed and probes with 'U' (three attempts) until a
// greeting of at most 15 bytes ending in 0x11 arrives. Writes the greeting lines on success
// and the reset line on failure; the caller closes the link.
bool wakeBootloader(ProgrammerLink& link, UpdateWindowView& update, const WakeUpInputs& in);

// The 44-byte data record for the 16 image bytes at `address`, ending in a single LF.
std::string dataRecord(const HexImage& image, std::uint32_t address);

// Sends "pf", the records up to the last used address and the end record; returns the
// upload's outcome text.
std::string sendHexImage(ProgrammerLink& link, const LoadedHexImage& image,
                         UpdateWindowView& update, const BootloaderBounds& bounds,
                         std::stop_token stop);

// Sends "g" and waits for its reply; false (with a line) when none comes in time.
bool leaveBootloader(ProgrammerLink& link, UpdateWindowView& update,
                     const BootloaderBounds& bounds);

// True once a call on this open failed for a real reason (the link has reported it), not
// for silence: a wait that ended so has no bound worth a line.
inline bool linkFailed(const ProgrammerLink& link) {
    return !link.failureReason().empty();
}

// "10 s" or "250 ms", for the lines of the bounded waits.
std::string boundText(std::chrono::milliseconds bound);

}  // namespace ziv
