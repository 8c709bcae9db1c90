#pragma once
// Our own view of the FTDI bridge: the calls the programmer link needs, nothing more.
// Each backend (simulated ZIV, termios serial port, libftdi) converts its own error codes
// into FtStatus at its edge, and keeps the system's reason as a short text for the operator.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ziv {

enum class FtStatus {
    Ok,
    InvalidHandle,
    DeviceNotFound,
    DeviceNotOpened,
    IoError,
    InvalidParameter,
    OtherError,
};

inline bool ftOk(FtStatus s) {
    return s == FtStatus::Ok;
}

enum class FtParity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class FtStopBits : std::uint8_t { One = 0, Two = 2 };

struct QueueStatus {
    std::uint32_t receiveQueue = 0;
    std::uint32_t transmitQueue = 0;
    std::uint32_t eventStatus = 0;
};

// A timeout of 0 would mean "wait for ever" on the bridge; no wait on the ZIV may be
// endless, so every backend treats 0 as this.
inline constexpr std::chrono::milliseconds kZeroTimeoutStandIn{300};

inline constexpr std::uint32_t kPurgeRx = 1;
inline constexpr std::uint32_t kPurgeTx = 2;

// One opened device. Closing happens in close() or, at the latest, in the destructor.
class FtdiDevice {
public:
    virtual ~FtdiDevice() = default;

    virtual FtStatus resetDevice() = 0;
    virtual FtStatus setBaudRate(std::uint32_t baud) = 0;
    virtual FtStatus setDataCharacteristics(std::uint8_t wordLength, FtStopBits stopBits,
                                            FtParity parity) = 0;
    virtual FtStatus setTimeouts(std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual FtStatus setLatencyTimer(std::uint8_t ms) = 0;
    virtual FtStatus getDriverVersion(std::uint32_t& version) = 0;
    virtual FtStatus write(const std::uint8_t* data, std::uint32_t count,
                           std::uint32_t& written) = 0;
    // Returns once `count` bytes have arrived or the read timeout has passed.
    virtual FtStatus read(std::uint8_t* data, std::uint32_t count, std::uint32_t& received) = 0;
    virtual FtStatus getStatus(QueueStatus& status) = 0;
    virtual FtStatus purge(std::uint32_t mask) = 0;
    virtual FtStatus close() = 0;

    // Blocks (without spinning) until at least `count` bytes are queued for reading or
    // `bound` has passed. True when the bytes are there.
    virtual bool waitForQueued(std::uint32_t count, std::chrono::milliseconds bound) = 0;
    // Blocks until the transmit queue is empty or `bound` has passed.
    virtual bool waitForTransmitted(std::chrono::milliseconds bound) = 0;

    // Why the most recent call failed, in the system's words; empty when it succeeded or
    // only ran out of time. A device that is gone says "the link to the ZIV was lost …".
    virtual std::string lastFailure() const = 0;
};

// The reason every backend gives for a device that vanished while open.
inline constexpr char kLinkLostReason[] = "the link to the ZIV was lost (device unplugged?)";
// The reason for a port that another program holds.
inline constexpr char kBusyReason[] = "busy (held by another program)";

class FtdiDriver {
public:
    virtual ~FtdiDriver() = default;

    virtual FtStatus createDeviceInfoList(std::uint32_t& count) = 0;
    virtual FtStatus open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) = 0;
    // Why the last open of `index` failed, naming the port ("/dev/ttyUSB0: Permission
    // denied"); empty when it did not fail.
    virtual std::string openFailure(std::uint32_t index) const = 0;
    // A short human-readable name of the backend, for diagnostics only.
    virtual std::string name() const = 0;
    // True only for the simulated ZIV inside the program: nothing it is sent reaches hardware.
    virtual bool simulated() const { return false; }
};

}  // namespace ziv
