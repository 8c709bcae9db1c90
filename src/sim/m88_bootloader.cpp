/*
 * Simulates the M88 bootloader of a version-2 ZIV and the reset button that brings it up. Bytes
 * are gathered into lines of at most 80 characters, and each newline runs onLine, which handles
 * "pf", data records, the end record and "g". Records must be Intel HEX type-0 lines with
 * upper-case digits; accepted records are copied into M88Flash, which lives in the plan rather
 * than in the bootloader. "g" then starts the firmware whose identity the flash holds.
 * BootloaderFaults can shorten the greeting, refuse or stall at a record, or make the firmware
 * refuse '?'.
 */
#include "sim/m88_bootloader.h"

#include <algorithm>

#include "sim/firmware.h"
#include "sim/image_identity.h"

namespace ziv::sim {

namespace {

// Characters that pad a greeting longer than its text, repeating from the start when the greeting
// is longer still.
constexpr char kGreetingFill[] = "_0123456789ABCDEFGHIJKLMNOPQRSTU";
constexpr char kProgramFlash[] = "pf";
constexpr char kRun[] = "g";
// The end-of-file record, which is matched only as a whole line.
constexpr char kEndRecord[] = ":00000001FF";
// Replies: "pf" and the end record get 7 bytes, "g" 5, a record 2 or a refusal 6 before 0x11.
constexpr char kProgramReply[] = "pf\r\nOK\x11";
constexpr char kEndReply[] = "\r\nEND\r\n";
constexpr char kRunReply[] = "RUN\r\n";
constexpr char kRecordAck[] = "OK\x11";
constexpr char kRecordRefusal[] = "E-CS\r\n\x11";
// Longer lines are cut. A record with 35 data bytes needs 11 + 70 = 81 characters, so it is
// truncated and then fails the length check; 34 bytes (79 characters) still fit.
constexpr std::size_t kLongestLine = 80;

// Strict: the PC sends upper-case digits only.
bool hexDigit(char c, std::uint8_t& v) {
    if (c >= '0' && c <= '9') {
        v = static_cast<std::uint8_t>(c - '0');
        return true;
    }
    if (c >= 'A' && c <= 'F') {
        v = static_cast<std::uint8_t>(c - 'A' + 10);
        return true;
    }
    return false;
}

// Reads the two digits at `at`, and fails if the line ends before them.
bool hexByte(const std::string& s, std::size_t at, std::uint8_t& v) {
    std::uint8_t hi = 0, lo = 0;
    if (at + 2 > s.size() || !hexDigit(s[at], hi) || !hexDigit(s[at + 1], lo))
        return false;
    v = static_cast<std::uint8_t>(hi * 16 + lo);
    return true;
}

// A data record with a good checksum inside the flash, or nothing.
std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>> parseDataRecord(
    const std::string& line) {
    std::uint8_t count = 0, hi = 0, lo = 0, type = 0, checksum = 0;
    // The layout is ":CCAAAATT", then 2·CC data digits and a checksum, so a count of 16 needs
    // exactly 43 characters. A '\r' left before the newline breaks the length check.
    if (line.empty() || line[0] != ':' || !hexByte(line, 1, count) || !hexByte(line, 3, hi) ||
        !hexByte(line, 5, lo) || !hexByte(line, 7, type) || type != 0 ||
        line.size() != 11u + 2u * count)
        return std::nullopt;
    // All bytes plus the checksum must sum to 0 mod 256. For example, count 10h with address 0000,
    // type 00 and sixteen zero bytes needs checksum F0h.
    std::uint8_t sum = static_cast<std::uint8_t>(count + hi + lo + type);
    std::vector<std::uint8_t> data(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!hexByte(line, 9 + 2 * i, data[i]))
            return std::nullopt;
        sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    if (!hexByte(line, 9 + 2u * count, checksum))
        return std::nullopt;
    const std::uint32_t address = hi * 256u + lo;
    // The record must end inside the 6 KiB flash: 16 bytes at 0x17F0 end at 0x1800 and pass, but
    // at 0x17F1 they fail.
    if (static_cast<std::uint8_t>(sum + checksum) != 0 || address + count > kM88FlashSize)
        return std::nullopt;
    return std::make_pair(address, std::move(data));
}

}  // namespace

// Once the press time is reached, this and every later write report the press.
bool ResetWatch::pressed(SimZiv& ziv, std::span<const std::uint8_t> bytes) {
    if (pressAt_ && ziv.now() >= *pressAt_)
        return true;
    // Counts consecutive writes that are exactly one probe byte; any other write resets the run to
    // 0.
    run_ = bytes.size() == 1 && bytes[0] == probe_ ? run_ + 1 : 0;
    const ResetButton& button = ziv.targetLocked<ResetButton>();
    // The third probe in a row schedules the press `delay` later, but only if the button is
    // pressed at all. It is scheduled only once.
    if (!pressAt_ && button.pressed && run_ >= kProbesBeforeOperatorReacts)
        pressAt_ = ziv.now() + button.delay;
    return false;
}

// With the default length of 12, the 11-character text is kept whole and 0x11 is added. Length 14
// pads with "_0", a shorter length cuts the text, and length 0 still yields the single 0x11.
std::vector<std::uint8_t> m88Greeting(std::size_t length) {
    std::string text = kM88GreetingText;
    for (std::size_t i = 0; text.size() + 1 < length; ++i)
        text += kGreetingFill[i % (sizeof kGreetingFill - 1)];
    text.resize(length > 0 ? length - 1 : 0);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(kXon);
    return bytes;
}

std::string M88Bootloader::name() const {
    return waitingForReset_ ? "M88 bootloader (waiting for reset)" : "M88 bootloader";
}

// While waiting, writes go only to the watch. The write that reveals the press then falls through
// and is handled as ordinary bytes.
void M88Bootloader::onBytes(SimZiv& ziv, std::span<const std::uint8_t> bytes) {
    if (waitingForReset_) {
        if (!watch_.pressed(ziv, bytes))
            return;
        waitingForReset_ = false;
    }
    Personality::onBytes(ziv, bytes);
}

void M88Bootloader::onByte(SimZiv& ziv, std::uint8_t byte) {
    if (stalled_)
        return;
    // A probe wakes the bootloader only at the start of a line; inside a line it is data.
    if (line_.empty() && byte == kM88WakeProbe) {
        ziv.reply(m88Greeting(ziv.targetLocked<BootloaderFaults>().greetingLength));
        return;
    }
    if (byte == '\n') {
        onLine(ziv);
        line_.clear();
        return;
    }
    if (line_.size() < kLongestLine)
        line_ += static_cast<char>(byte);
}

void M88Bootloader::onLine(SimZiv& ziv) {
    if (line_ == kProgramFlash) {
        // "pf" refills the whole flash with 0xFF and restarts record numbering from 0.
        ziv.targetLocked<M88Flash>() = M88Flash{};
        programming_ = true;
        recordIndex_ = 0;
        ziv.reply(std::string_view(kProgramReply));
    } else if (line_ == kEndRecord) {
        programming_ = false;
        ziv.reply(std::string_view(kEndReply));
    } else if (line_ == kRun) {
        ziv.reply(std::string_view(kRunReply));
        runFlashedFirmware(ziv);
    } else if (!line_.empty() && line_[0] == ':') {
        onDataRecord(ziv);
    }
}

void M88Bootloader::onDataRecord(SimZiv& ziv) {
    // Every record line since "pf" is counted, even failing ones, so the fault numbers follow the
    // PC's record order.
    const std::size_t index = recordIndex_++;
    const BootloaderFaults& faults = ziv.targetLocked<BootloaderFaults>();
    // The stall is checked before parsing, so the stalled record gets no reply and the bootloader
    // drops all later bytes.
    if (faults.stallAt == index) {
        stalled_ = true;
        return;
    }
    const auto record = parseDataRecord(line_);
    // A valid record sent before "pf" or after the end record is refused as well.
    if (!programming_ || !record || faults.refuseAt == index) {
        ziv.reply(std::string_view(kRecordRefusal));
        return;
    }
    auto& flash = ziv.targetLocked<M88Flash>().bytes;
    // parseDataRecord has already checked that address + count fits inside the flash.
    std::copy(record->second.begin(), record->second.end(),
              flash.begin() + static_cast<std::ptrdiff_t>(record->first));
    ziv.reply(std::string_view(kRecordAck));
}

void M88Bootloader::runFlashedFirmware(SimZiv& ziv) {
    const auto identity = findImageIdentity(ziv.targetLocked<M88Flash>().bytes);
    // With no firmware in the flash the bootloader stays where it is.
    if (identity)
        ziv.switchPersonality(makeFirmware(*identity));
    else
        ziv.switchPersonality(std::make_unique<M88Bootloader>());
}

// Starts in the waiting state, so the ZIV answers nothing until the reset press.
std::unique_ptr<Personality> makeSilentZiv() {
    return std::make_unique<M88Bootloader>(true);
}

void enterM88Bootloader(SimZiv& ziv, const std::vector<std::uint8_t>& runningIdentity) {
    auto& flash = ziv.targetLocked<M88Flash>();
    // Only a flash with no identity gets the running firmware's marker, written at its start and
    // cut to the flash size.
    if (!findImageIdentity(flash.bytes)) {
        const auto marker =
            imageIdentityBytes(std::string(runningIdentity.begin(), runningIdentity.end()));
        std::copy_n(marker.begin(), std::min(marker.size(), flash.bytes.size()),
                    flash.bytes.begin());
    }
    // A refusal sends no '!' and leaves a bootloader that waits for the reset.
    if (ziv.targetLocked<BootloaderFaults>().firmwareRefusesBoot) {
        ziv.switchPersonality(std::make_unique<M88Bootloader>(true));
        return;
    }
    ziv.reply(std::span(&kBootloaderAgrees, 1));
    ziv.switchPersonality(std::make_unique<M88Bootloader>());
}

}  // namespace ziv::sim
