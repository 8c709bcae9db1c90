/*
 * Serves FTDI USB serial ports, or a fixed list of port paths, through the FtdiDriver interface on
 * top of TermiosPort. On each call, SerialDriver resolves an index against a fresh listing or the
 * given paths and opens a SerialDevice on that path, keeping per-index reasons for refused opens.
 * SerialDevice forwards each call to its port and passes the resulting error_code through track.
 * track sets both the returned status and the lastFailure text, which is empty after a success.
 */
#include "drivers/serial_driver.h"

#include <libserialport.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "drivers/serial_port_termios.h"

namespace ziv {

namespace {

using std::chrono::milliseconds;

// "termios backend v3.0", in the bridge driver's layout 0x00MMmmbb (major, minor, build).
constexpr std::uint32_t kSerialDriverVersion = 0x00030000;
constexpr int kFtdiVendorId = 0x0403;

// Maps a system error to the nearest bridge status. A busy, forbidden or non-terminal port is
// DeviceNotOpened, a vanished device is DeviceNotFound, and any code not listed is OtherError.
FtStatus toFtStatus(std::error_code ec) {
    if (!ec)
        return FtStatus::Ok;
    if (ec == std::errc::bad_file_descriptor)
        return FtStatus::InvalidHandle;
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::no_such_device ||
        ec == std::errc::no_such_device_or_address)
        return FtStatus::DeviceNotFound;
    if (ec == std::errc::device_or_resource_busy || ec == std::errc::permission_denied ||
        ec == std::errc::operation_not_permitted ||
        ec == std::errc::inappropriate_io_control_operation)
        return FtStatus::DeviceNotOpened;
    if (ec == std::errc::invalid_argument)
        return FtStatus::InvalidParameter;
    if (ec == std::errc::io_error)
        return FtStatus::IoError;
    return FtStatus::OtherError;
}

// Why `path` did not open, as the operator would put it.
std::string openReason(const std::string& path, std::error_code ec) {
    // For example, a port held elsewhere gives "/dev/ttyUSB0: " followed by kBusyReason; other
    // errors take the system message.
    if (ec == std::errc::device_or_resource_busy)
        return path + ": " + kBusyReason;
    if (ec == std::errc::inappropriate_io_control_operation)
        return path + ": not a terminal";
    return path + ": " + ec.message();
}

// Why a call on an open port failed. A port whose device went away (an unplugged adapter,
// a pseudo-terminal whose server ended) fails with these.
std::string ioReason(const std::string& path, std::error_code ec) {
    // The empty text on success lets track clear the previous failure.
    if (!ec)
        return {};
    if (ec == std::errc::io_error || ec == std::errc::no_such_device ||
        ec == std::errc::no_such_device_or_address)
        return kLinkLostReason;
    return path + ": " + ec.message();
}

milliseconds boundedTimeout(std::uint32_t ms) {
    return ms == 0 ? kZeroTimeoutStandIn : milliseconds(ms);
}

class SerialDevice final : public FtdiDevice {
public:
    // path_ is recorded before the open so that every later reason names the path.
    std::error_code open(const std::string& path) {
        path_ = path;
        return port_.open(path);
    }

    // The bridge's reset empties its buffers; a serial port's nearest equivalent.
    FtStatus resetDevice() override { return track(port_.discard(true, true)); }
    FtStatus setBaudRate(std::uint32_t baud) override { return track(port_.setBaudRate(baud)); }
    FtStatus setDataCharacteristics(std::uint8_t wordLength, FtStopBits stopBits,
                                    FtParity parity) override {
        return track(port_.setFraming(wordLength, stopBits, parity));
    }
    FtStatus setTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        // Timeouts are only stored here and passed to each read and write, so a closed port must
        // be refused explicitly.
        if (!port_.isOpen())
            return track(std::make_error_code(std::errc::bad_file_descriptor));
        readTimeout_ = boundedTimeout(readMs);
        writeTimeout_ = boundedTimeout(writeMs);
        return track({});
    }
    FtStatus setLatencyTimer(std::uint8_t ms) override { return track(port_.setLatencyTimer(ms)); }
    FtStatus getDriverVersion(std::uint32_t& version) override {
        if (!port_.isOpen())
            return track(std::make_error_code(std::errc::bad_file_descriptor));
        version = kSerialDriverVersion;
        return track({});
    }
    FtStatus write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
        std::size_t n = 0;
        const auto ec = port_.write(data, count, writeTimeout_, n);
        // The byte count is passed on whatever the error, so written can be non-zero alongside a
        // failure status.
        written = static_cast<std::uint32_t>(n);
        return track(ec);
    }
    FtStatus read(std::uint8_t* data, std::uint32_t count, std::uint32_t& received) override {
        std::size_t n = 0;
        const auto ec = port_.read(data, count, readTimeout_, n);
        received = static_cast<std::uint32_t>(n);
        return track(ec);
    }
    FtStatus getStatus(QueueStatus& status) override {
        // The port supplies both queue counts; no events are reported.
        status.eventStatus = 0;
        return track(port_.queueCounts(status.receiveQueue, status.transmitQueue));
    }
    FtStatus purge(std::uint32_t mask) override {
        return track(port_.discard(mask & kPurgeRx, mask & kPurgeTx));
    }
    FtStatus close() override {
        if (!port_.isOpen())
            return track(std::make_error_code(std::errc::bad_file_descriptor));
        port_.close();
        return track({});
    }
    bool waitForQueued(std::uint32_t count, milliseconds bound) override {
        std::error_code ec;
        const bool queued = port_.waitForQueued(count, bound, ec);
        // The error is recorded for lastFailure, while the caller gets only the boolean.
        track(ec);
        return queued;
    }
    bool waitForTransmitted(milliseconds bound) override {
        std::error_code ec;
        const bool done = port_.waitForTransmitted(bound, ec);
        track(ec);
        return done;
    }
    std::string lastFailure() const override { return failure_; }

private:
    // Every call through here overwrites the failure text, so lastFailure describes only the
    // latest call.
    FtStatus track(std::error_code ec) {
        failure_ = ioReason(path_, ec);
        return toFtStatus(ec);
    }

    TermiosPort port_;
    std::string path_;
    std::string failure_;
    // Both timeouts hold kZeroTimeoutStandIn until setTimeouts runs.
    milliseconds readTimeout_{kZeroTimeoutStandIn};
    milliseconds writeTimeout_{kZeroTimeoutStandIn};
};

// The USB serial ports of the FTDI vendor, sorted by path so an index names the same port
// from one listing to the next.
FtStatus listFtdiPorts(std::vector<std::string>& paths) {
    paths.clear();
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK)
        return FtStatus::OtherError;
    // Keeps only USB-transport ports whose vendor id reads as FTDI. Ports whose ids cannot be read
    // are skipped, and the product id is not checked.
    for (sp_port** p = ports; *p; ++p) {
        if (sp_get_port_transport(*p) != SP_TRANSPORT_USB)
            continue;
        int vendor = 0;
        int product = 0;
        if (sp_get_port_usb_vid_pid(*p, &vendor, &product) == SP_OK && vendor == kFtdiVendorId)
            paths.emplace_back(sp_get_port_name(*p));
    }
    sp_free_port_list(ports);
    // Sorting after the list is freed works because the names were copied into strings.
    std::sort(paths.begin(), paths.end());
    return FtStatus::Ok;
}

class SerialDriver final : public FtdiDriver {
public:
    // An empty path list means FTDI ports are discovered on each call. A non-empty one is used as
    // given and in order, without checking that the ports exist.
    explicit SerialDriver(std::vector<std::string> paths) : givenPaths_(std::move(paths)) {}

    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        std::vector<std::string> paths;
        const FtStatus status = ports(paths);
        // The count is written even when listing fails; listFtdiPorts has cleared paths, so it is
        // 0 then.
        count = static_cast<std::uint32_t>(paths.size());
        return status;
    }

    FtStatus open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) override {
        device.reset();
        std::vector<std::string> paths;
        if (const FtStatus status = ports(paths); !ftOk(status)) {
            noteOpen(index, "the serial ports cannot be listed");
            return status;
        }
        if (index >= paths.size()) {
            // Listed a moment ago, gone now.
            noteOpen(index, "serial port " + std::to_string(index) + ": no longer present");
            return FtStatus::DeviceNotFound;
        }
        auto opened = std::make_unique<SerialDevice>();
        // The status follows the error, so a busy port gives DeviceNotOpened and a missing path
        // gives DeviceNotFound.
        if (const auto ec = opened->open(paths[index])) {
            noteOpen(index, openReason(paths[index], ec));
            return toFtStatus(ec);
        }
        // Success clears any earlier reason for this index.
        noteOpen(index, {});
        device = std::move(opened);
        return FtStatus::Ok;
    }

    std::string openFailure(std::uint32_t index) const override {
        std::lock_guard lock(mutex_);
        const auto it = openFailures_.find(index);
        return it == openFailures_.end() ? std::string() : it->second;
    }

    // Rebuilds the choice text that makeDriver accepts: the paths {"/dev/a","/dev/b"} give
    // "serial:/dev/a,/dev/b".
    std::string name() const override {
        if (givenPaths_.empty())
            return "serial";
        std::string text = "serial:" + givenPaths_.front();
        for (std::size_t i = 1; i < givenPaths_.size(); ++i) text += "," + givenPaths_[i];
        return text;
    }

private:
    // Given paths take precedence over discovery, and this branch always returns Ok.
    FtStatus ports(std::vector<std::string>& paths) const {
        if (givenPaths_.empty())
            return listFtdiPorts(paths);
        paths = givenPaths_;
        return FtStatus::Ok;
    }

    void noteOpen(std::uint32_t index, std::string reason) {
        std::lock_guard lock(mutex_);
        if (reason.empty())
            openFailures_.erase(index);
        else
            openFailures_[index] = std::move(reason);
    }

    std::vector<std::string> givenPaths_;
    // Windows open ports from their own threads.
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::string> openFailures_;
};

}  // namespace

std::unique_ptr<FtdiDriver> makeSerialDriver(std::vector<std::string> paths) {
    return std::make_unique<SerialDriver>(std::move(paths));
}

}  // namespace ziv
