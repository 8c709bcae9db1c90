/*
 * Drives the ZIV's serial bootloader through the steps the worker takes in order. enterBootloader
 * asks the running firmware to switch to its bootloader. wakeBootloader probes with 'U' at the
 * bootloader's speed until a greeting ending in 0x11 arrives. sendHexImage sends "pf", then each
 * 16-byte Intel HEX record, waiting after each for a reply ending in 0x11, then the end record.
 * leaveBootloader starts the new firmware. Every wait is bounded by a BootloaderBounds value, and
 * a wait that ends in silence writes a line naming its bound unless the link itself has failed.
 */
#include "app/bootloader_upload.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/firmware_worker.h"
#include "link/exchanges.h"

namespace ziv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Writes each byte as two upper-case hex digits with no separators, so {0x01, 0xAB} gives "01AB";
// the three-character buffer holds two digits and the terminator.
std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned>(b));
        text += two;
    }
    return text;
}

// Only the low 16 bits are printed, the width of a record's address field: 0x5 gives "0005" and
// 0x12345 gives "2345".
std::string hex4(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

std::uint32_t sendText(ProgrammerLink& link, std::string_view text) {
    return link.send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Waits (bounded) for at least `count` bytes and reads everything waiting.
bool awaitReply(ProgrammerLink& link, std::uint32_t count, milliseconds bound) {
    // A false return means fewer than `count` bytes came within `bound`, and nothing is read then.
    if (!link.waitForQueued(count, bound))
        return false;
    // queueStatus comes before receive so that receive takes every byte waiting, which can be more
    // than `count`; callers see them through link.received().
    link.queueStatus();
    link.receive(link.receiveQueueCount);
    return true;
}

milliseconds remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // A deadline already passed gives a zero bound rather than a negative one.
    return left.count() > 0 ? left : milliseconds{0};
}

void noAnswer(const ProgrammerLink& link, UpdateWindowView& update, const std::string& what,
              milliseconds bound) {
    // A link that reported a real failure has reported it already, so a line about the bound would
    // only mislead.
    if (!linkFailed(link))
        update.addLine(boot_text::kNoAnswerTo + what + boot_text::kWithin + boundText(bound));
}

std::string upgradeFailed(UpdateWindowView& update) {
    // Returns the same text it writes, so a failing step can end with `return
    // upgradeFailed(update)` as the upload's outcome.
    update.addLine(upload_outcome::kUpgradeError);
    return upload_outcome::kUpgradeError;
}

enum class ProbeResult { Answered, NoReset, Stopped };

// 'U' until something is queued; the five-second flag and the overall bound end it.
ProbeResult probe(ProgrammerLink& link, const WakeUpInputs& in, Clock::time_point deadline) {
    for (;;) {
        link.sendByte(boot_bytes::kWakeProbe);
        link.waitForQueued(1, in.bounds.probeInterval);
        const bool statusOk = link.queueStatus();
        // Tested before the stop request and the queue count, so a set five-second flag, a passed
        // deadline or a failed status query ends the probe as NoReset even when a byte has just
        // arrived.
        if (in.fiveSecondsElapsed || Clock::now() >= deadline || !statusOk)
            return ProbeResult::NoReset;
        if (in.stop.stop_requested())
            return ProbeResult::Stopped;
        if (link.receiveQueueCount > 0)
            return ProbeResult::Answered;
    }
}

// One greeting byte: two reads may bring it; after two empty reads a third is made and its
// byte, if any, is dropped.
bool greetingByte(ProgrammerLink& link, std::uint8_t& byte) {
    for (int read = 0; read < 2; ++read) {
        if (link.receive(1) == 1) {
            byte = link.buffer[0];
            return true;
        }
    }
    // This third read's byte is discarded, and the greeting ends as failed.
    link.receive(1);
    return false;
}

// Collects a greeting into `answer`; true when a 0x11 came as one of the first 15 bytes.
bool collectGreeting(ProgrammerLink& link, std::vector<std::uint8_t>& answer) {
    answer.clear();
    std::uint8_t byte = 0;
    // Collection stops at 16 bytes or at the first empty pair of reads, whichever comes first.
    while (answer.size() < boot_link::kAnswerBufferSize && greetingByte(link, byte)) {
        answer.push_back(byte);
        if (byte == boot_bytes::kXon)
            return answer.size() < boot_link::kAnswerBufferSize;
    }
    return false;
}

enum class ReplyResult { Acknowledged, Refused, TooLong, NoAnswer };

// Reads until a read ends in 0x11, within the record's bound and the 16-byte reply buffer.
ReplyResult collectRecordReply(ProgrammerLink& link, milliseconds bound) {
    std::vector<std::uint8_t> reply;
    // One deadline spans every read of this reply; each wait gets only what is left of it.
    const auto deadline = Clock::now() + bound;
    for (;;) {
        if (!awaitReply(link, 1, remaining(deadline)))
            return ReplyResult::NoAnswer;
        const auto got = link.received();
        reply.insert(reply.end(), got.begin(), got.end());
        // More than 16 bytes over all reads is TooLong, even when the last read ended in 0x11.
        if (reply.size() > boot_link::kRecordReplyBufferSize)
            return ReplyResult::TooLong;
        // Only the last byte of each read is tested, so a 0x11 in the middle of a read does not
        // end the reply.
        if (!got.empty() && got.back() == boot_bytes::kXon)
            break;
    }
    // The reply ends in 0x11, so `length` counts the bytes before it. A refusal needs at least
    // four of them, with '-' as the second byte. Any other reply is taken as an acknowledgment.
    const std::size_t length = reply.size() - 1;
    return length >= 4 && reply[1] == boot_bytes::kRefusalMark ? ReplyResult::Refused
                                                               : ReplyResult::Acknowledged;
}

}  // namespace

std::string boundText(milliseconds bound) {
    // 10000 gives "10 s", 250 gives "250 ms", 1500 gives "1500 ms".
    if (bound.count() % 1000 == 0)
        return std::to_string(bound.count() / 1000) + " s";
    return std::to_string(bound.count()) + " ms";
}

bool enterBootloader(ProgrammerLink& link) {
    link.sendByte(boot_bytes::kEnterBootloader);
    // The first byte that arrives within the reads decides: '!' is agreement, anything else is
    // refusal.
    for (int read = 0; read < boot_link::kBootEntryReads; ++read)
        if (link.receive(1) == 1)
            return link.buffer[0] == boot_bytes::kAgrees;
    return false;
}

bool wakeBootloader(ProgrammerLink& link, UpdateWindowView& update, const WakeUpInputs& in) {
    update.setGaugeProgress(0);
    // Without a handle, the speed and timeouts stay as they are and probing still goes ahead on
    // the link.
    if (link.handle) {
        link.handle->setBaudRate(link_settings::kBootloaderBaudRate);
        const auto ms = static_cast<std::uint32_t>(boot_link::kTimeout.count());
        link.handle->setTimeouts(ms, ms);
    }
    // Cleared before the timer is enabled, so that a flag left from an earlier wake-up does not
    // end the first probe at once.
    in.fiveSecondsElapsed = false;
    in.timers.setTimer5SecEnabled(true);
    const auto deadline = Clock::now() + in.bounds.wakeUp;
    std::vector<std::uint8_t> answer;
    for (int attempt = 1; attempt <= boot_link::kWakeAttempts; ++attempt) {
        // Purged before each attempt so that bytes left from a failed greeting are not taken as an
        // answer.
        link.purge();
        const ProbeResult probed = probe(link, in, deadline);
        if (probed == ProbeResult::Stopped)
            return false;
        // NoReset leaves the loop for the reset line, while Stopped returns without any line.
        if (probed == ProbeResult::NoReset)
            break;
        if (collectGreeting(link, answer)) {
            update.addLine(hexBytes(answer));
            update.addLine(boot_text::kConnected + identityFromBytes(answer));
            return true;
        }
        // The reset prompt appears only between attempts; after the third, kNoReset follows
        // instead.
        if (attempt < boot_link::kWakeAttempts)
            update.addLine(boot_text::kPushReset);
    }
    update.addLine(boot_text::kNoReset);
    return false;
}

std::string dataRecord(const HexImage& image, std::uint32_t address) {
    // The checksum starts with the count byte (16) and both address bytes; the record type 00 adds
    // nothing. At address 0x0010 it starts at 0x10+0x00+0x10 = 0x20.
    std::uint8_t sum =
        static_cast<std::uint8_t>(boot_link::kRecordBytes + (address >> 8) + (address & 0xFF));
    std::string record = ":10" + hex4(address) + "00";
    for (std::uint32_t i = 0; i < boot_link::kRecordBytes; ++i) {
        // Addresses past the image's end are padded with the erased byte.
        const std::uint8_t b = address + i < image.size() ? image[address + i] : kErasedByte;
        sum = static_cast<std::uint8_t>(sum + b);
        record += hexBytes(std::span(&b, 1));
    }
    // This is the two's complement, so all fields plus checksum sum to 0. At 0x0010 with sixteen
    // 0xFF bytes, the sum is 0x20+0xF0 = 0x10 mod 256 and the checksum is 0xF0.
    const std::uint8_t checksum = static_cast<std::uint8_t>(-sum);
    record += hexBytes(std::span(&checksum, 1));
    record += '\n';
    return record;
}

std::string sendHexImage(ProgrammerLink& link, const LoadedHexImage& image,
                         UpdateWindowView& update, const BootloaderBounds& bounds,
                         std::stop_token stop) {
    sendText(link, boot_bytes::kProgramFlash);
    // Seven bytes must come; their content is not examined.
    if (!awaitReply(link, boot_link::kProgramReplyLength, bounds.programReply)) {
        noAnswer(link, update, "\"pf\"", bounds.programReply);
        return upgradeFailed(update);
    }
    // The last record starts at lastUsed rounded down to 16: 0x17F5 gives a final record at 0x17F0
    // covering 0x17F0..0x17FF.
    for (std::uint32_t a = 0; a <= image.lastUsed; a += boot_link::kRecordBytes) {
        if (stop.stop_requested())
            return upload_outcome::kUpgradeError;
        sendText(link, dataRecord(image.image, a));
        // The record must leave the transmit queue before its reply is awaited.
        if (!drainTransmit(link, bounds.transmitDrain)) {
            if (!linkFailed(link))
                update.addLine("Record " + hex4(a) + boot_text::kNotSent +
                               boundText(bounds.transmitDrain));
            return upgradeFailed(update);
        }
        switch (collectRecordReply(link, bounds.recordReply)) {
            case ReplyResult::Acknowledged:
                break;
            case ReplyResult::Refused:
                return upgradeFailed(update);
            case ReplyResult::TooLong:
                update.addLine(boot_text::kReplyTooLong + hex4(a));
                return upgradeFailed(update);
            case ReplyResult::NoAnswer:
                noAnswer(link, update, "record " + hex4(a), bounds.recordReply);
                return upgradeFailed(update);
        }
        // The gauge is moved to the end of the record just acknowledged.
        update.setGaugeProgress(a + boot_link::kRecordBytes);
    }
    const std::string_view end = boot_bytes::kEndRecord;
    // This line only tells whether the whole end record went out; the wait for its reply follows
    // either way.
    update.addLine(sendText(link, end) == end.size() ? boot_text::kEndRecordSent
                                                     : boot_text::kEndRecordShort);
    if (!awaitReply(link, boot_link::kEndReplyLength, bounds.endReply)) {
        noAnswer(link, update, "EOF", bounds.endReply);
        return upgradeFailed(update);
    }
    return upload_outcome::kUpgradeOk;
}

bool leaveBootloader(ProgrammerLink& link, UpdateWindowView& update,
                     const BootloaderBounds& bounds) {
    sendText(link, boot_bytes::kRun);
    // Five bytes must come; their content is not examined.
    if (awaitReply(link, boot_link::kRunReplyLength, bounds.runReply))
        return true;
    noAnswer(link, update, "\"g\"", bounds.runReply);
    return false;
}

}  // namespace ziv
