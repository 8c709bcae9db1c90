/*
 * Drives one FTDI device opened through an FtdiDriver, with one transfer buffer shared by all
 * writes and reads; received() views the first transferCount bytes of the last transfer. An open
 * runs beginOpen, then openDevice for each candidate index, then opened. The first failure reason
 * since beginOpen is kept and, after opened, reported once to LinkMessages. Waits run in
 * kStopSlice slices, so the process-wide flag or the operation's stop token ends them early.
 */
#include "link/programmer_link.h"

#include <algorithm>
#include <atomic>

#include "link/identify.h"

namespace ziv {

std::string toIdentityChar(std::uint8_t byte) {
    const bool kept = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= 'a' && byte <= 'z') || byte == '.' || byte == '_';
    return std::string(1, kept ? static_cast<char>(byte) : ' ');
}

std::string identityFromBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::uint8_t b : bytes) text += toIdentityChar(b);
    return text;
}

// The driver is kept by pointer for openDevice, so it must outlive the link.
ProgrammerLink::ProgrammerLink(FtdiDriver& driver, std::size_t bufferSize)
    : buffer(bufferSize, 0), driver_(&driver) {}

ProgrammerLink::~ProgrammerLink() {
    close();
}

std::uint32_t ProgrammerLink::send(std::uint32_t count) {
    // Reset before the closed-link return, so received() is empty after a send or receive that did
    // nothing.
    transferCount = 0;
    if (!handle)
        return 0;
    // Capped at the buffer: with a 1000-byte buffer, a count of 1500 writes 1000 bytes.
    count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(buffer.size()));
    if (!ftOk(handle->write(buffer.data(), count, transferCount)))
        noteDeviceFailure();
    return transferCount;
}

std::uint32_t ProgrammerLink::send(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > buffer.size())
        buffer.resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return send(static_cast<std::uint32_t>(bytes.size()));
}

std::uint32_t ProgrammerLink::sendByte(std::uint8_t byte) {
    const std::uint8_t one[1] = {byte};
    return send(one);
}

std::uint32_t ProgrammerLink::receive(std::uint32_t count) {
    transferCount = 0;
    if (!handle)
        return 0;
    count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(buffer.size()));
    if (!ftOk(handle->read(buffer.data(), count, transferCount)))
        noteDeviceFailure();
    return transferCount;
}

bool ProgrammerLink::queueStatus() {
    if (!handle)
        return false;
    QueueStatus st;
    if (!ftOk(handle->getStatus(st))) {
        noteDeviceFailure();
        return false;
    }
    receiveQueueCount = st.receiveQueue;
    transmitQueueCount = st.transmitQueue;
    eventStatus = st.eventStatus;
    return true;
}

namespace {
// Only this file reaches the flag and it only ever sets it, so after stopEveryLink every later
// wait ends early.
std::atomic<bool> everyLinkStopped{false};
}  // namespace

void stopEveryLink() {
    everyLinkStopped = true;
}

bool ProgrammerLink::stopRequested() const {
    return everyLinkStopped.load() || operationStop_.stop_requested();
}

template <class Wait>
bool ProgrammerLink::sliced(std::chrono::milliseconds bound, Wait wait) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    for (;;) {
        // After a stop only what is already there counts.
        const bool stopped = stopRequested();
        // Rounded up so that 0.3 ms left still gives a 1 ms wait rather than a zero-length poll.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // With a 350 ms bound the slices run about 100, 100, 100 and 50 ms. Once stopped, one
        // zero-length wait still picks up what already arrived, and then the loop returns false.
        const auto slice = stopped ? std::chrono::milliseconds{0}
                                   : std::clamp(left, std::chrono::milliseconds{0}, kStopSlice);
        if (wait(slice))
            return true;
        // Assumes a live handle, which both callers check; a device failure ends the wait at once
        // instead of polling to the deadline.
        if (!handle->lastFailure().empty()) {
            noteDeviceFailure();
            return false;
        }
        if (stopped || Clock::now() >= deadline)
            return false;
    }
}

bool ProgrammerLink::waitForQueued(std::uint32_t count, std::chrono::milliseconds bound) {
    if (!handle)
        return false;
    return sliced(bound, [&](std::chrono::milliseconds slice) {
        return handle->waitForQueued(count, slice);
    });
}

bool ProgrammerLink::waitForTransmitted(std::chrono::milliseconds bound) {
    if (!handle)
        return false;
    return sliced(
        bound, [&](std::chrono::milliseconds slice) { return handle->waitForTransmitted(slice); });
}

void ProgrammerLink::purge() {
    if (handle && !ftOk(handle->purge(link_settings::kPurgeBoth)))
        noteDeviceFailure();
}

void ProgrammerLink::close() {
    messages_ = nullptr;
    if (!handle)
        return;
    handle->close();
    handle.reset();
}

// On a closed link or with no answer, the receive leaves transferCount at 0, giving empty text.
std::string ProgrammerLink::requestIdentity() {
    sendByte(link_settings::kIdentityRequest);
    receive(link_settings::kIdentityAnswerMax);
    return identityFromBytes(received());
}

void ProgrammerLink::beginOpen() {
    close();
    failureReason_.clear();
    reasonReported_ = false;
}

// Success needs both an Ok status and a handle. Only the first refusal's reason is kept, so after
// several indexes failureReason() names the first.
bool ProgrammerLink::openDevice(std::uint32_t index) {
    if (ftOk(driver_->open(index, handle)) && handle)
        return true;
    handle.reset();
    noteFailure(driver_->openFailure(index));
    return false;
}

void ProgrammerLink::opened(LinkMessages* messages) {
    failureReason_.clear();
    reasonReported_ = false;
    messages_ = messages;
}

void ProgrammerLink::noteFailure(const std::string& reason) {
    if (failureReason_.empty())
        failureReason_ = reason;
}

void ProgrammerLink::noteDeviceFailure() {
    // Dereferences handle, so it is only called while a device is open; the reported text is
    // failureReason_, which may be an earlier failure than this one.
    const std::string reason = handle->lastFailure();
    if (reason.empty())
        return;
    noteFailure(reason);
    // Once per open: an operation that goes on failing after the device is gone must not
    // fill the memo with the same reason.
    if (messages_ && !reasonReported_) {
        reasonReported_ = true;
        messages_->systemReason(failureReason_);
    }
}

}  // namespace ziv
