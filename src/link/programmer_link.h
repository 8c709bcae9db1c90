#pragma once
// One FTDI link to the ZIV: the open device, the transfer buffer and the last counts.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "link/ftdi_driver.h"

namespace ziv {

namespace link_settings {
inline constexpr std::uint32_t kBaudRate = 921600;
inline constexpr std::uint32_t kBootloaderBaudRate = 115200;
inline constexpr std::uint8_t kWordLength = 8;
inline constexpr FtStopBits kStopBits = FtStopBits::One;
inline constexpr FtParity kParity = FtParity::None;
inline constexpr std::uint8_t kLatencyTimerMs = 2;
inline constexpr std::uint32_t kPurgeBoth = kPurgeRx | kPurgeTx;
inline constexpr std::uint8_t kIdentityRequest = 0x42;
inline constexpr std::uint32_t kIdentityAnswerMax = 32;
inline constexpr std::size_t kMainBufferSize = 1000;
// Sent at the end of an operation; the ZIV sounds its buzzer and answers one byte.
inline constexpr std::uint8_t kSuccessSignal = 0x49;  // 'I'
inline constexpr std::uint8_t kFailureSignal = 0x4F;  // 'O'
}  // namespace link_settings

// Digits, letters, '.' and '_' stand for themselves; any other byte becomes a space.
std::string toIdentityChar(std::uint8_t byte);
std::string identityFromBytes(std::span<const std::uint8_t> bytes);
inline bool identityContains(std::string_view identity, std::string_view word) {
    return identity.find(word) != std::string_view::npos;
}

class LinkMessages;

// How long one blocking wait on the driver lasts at most before the link looks at the stop
// requests again: a stop ends any wait within this, without spinning.
inline constexpr std::chrono::milliseconds kStopSlice{100};

// The process's own stop (the console tool's first signal): every wait of every link ends
// at once from then on, as the running operation's own stop request would end it.
void stopEveryLink();

class ProgrammerLink {
public:
    ProgrammerLink(FtdiDriver& driver, std::size_t bufferSize);
    ~ProgrammerLink();
    ProgrammerLink(const ProgrammerLink&) = delete;
    ProgrammerLink& operator=(const ProgrammerLink&) = delete;

    FtdiDriver& driver() { return *driver_; }
    bool isOpen() const { return handle != nullptr; }

    // Writes `count` bytes of the transfer buffer; returns the transfer count.
    std::uint32_t send(std::uint32_t count);
    // Copies `bytes` into the transfer buffer and writes them.
    std::uint32_t send(std::span<const std::uint8_t> bytes);
    std::uint32_t sendByte(std::uint8_t byte);
    // Reads up to `count` bytes (capped at the buffer size) into the transfer buffer.
    std::uint32_t receive(std::uint32_t count);
    // Refreshes the three queue counts; false when the call failed or the link is closed.
    bool queueStatus();
    // Both end early, false, once a stop is requested; bytes already there still count.
    bool waitForQueued(std::uint32_t count, std::chrono::milliseconds bound);
    bool waitForTransmitted(std::chrono::milliseconds bound);
    // The running operation's stop request (its worker's token); a default token watches
    // only the process's stop.
    void watch(std::stop_token operation) { operationStop_ = std::move(operation); }
    // The operator asked the operation, or the process, to stop.
    bool stopRequested() const;
    void purge();
    void close();

    // Sends 0x42 and reads up to 32 bytes; empty text means no answer.
    std::string requestIdentity();

    // ---- why an open or an operation failed, in the system's words ----
    // Starts a new open: the reasons and the messages of the previous one are forgotten.
    void beginOpen();
    // Opens device `index` into `handle`; a refusal keeps the driver's reason.
    bool openDevice(std::uint32_t index);
    // The open found its device: refusals of other devices no longer matter, and the first
    // failure of this device is reported to `messages` (when given), which must outlive the
    // open link.
    void opened(LinkMessages* messages);
    // The reason of the first failure since the open began; empty when nothing failed.
    const std::string& failureReason() const { return failureReason_; }

    std::span<const std::uint8_t> received() const {
        return {buffer.data(), static_cast<std::size_t>(transferCount)};
    }

    std::uint32_t deviceCount = 0;
    std::unique_ptr<FtdiDevice> handle;
    std::vector<std::uint8_t> buffer;
    std::uint32_t transferCount = 0;
    std::uint32_t receiveQueueCount = 0;
    std::uint32_t transmitQueueCount = 0;
    std::uint32_t eventStatus = 0;
    std::uint32_t driverVersion = 0;
    std::string FirmwareIdentity;

private:
    void noteFailure(const std::string& reason);
    // After a call on the device failed or a wait ended early: keeps its reason, if any.
    void noteDeviceFailure();

    // Waits on the driver in slices of kStopSlice until `wait` succeeds, the bound passes or
    // a stop comes.
    template <class Wait>
    bool sliced(std::chrono::milliseconds bound, Wait wait);

    FtdiDriver* driver_;
    std::stop_token operationStop_;
    LinkMessages* messages_ = nullptr;
    std::string failureReason_;
    bool reasonReported_ = false;
};

}  // namespace ziv
