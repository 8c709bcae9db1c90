#pragma once
// One serial port through POSIX termios (on Linux also the ftdi_sio latency timer in sysfs).
// All operating-system calls of the serial backend live here, so a COM-port twin for another
// system can sit beside it. Errors come back as std::error_code; the backend turns them into
// FtStatus in one place.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "link/ftdi_driver.h"

namespace ziv {

class TermiosPort {
public:
    TermiosPort() = default;
    ~TermiosPort();
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    // Opens raw 8N1 and exclusively: a port that another program holds fails with
    // device_or_resource_busy, even for a caller with administrator rights.
    std::error_code open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Only the standard rates the system names (9600 … 4000000); others are invalid_argument.
    std::error_code setBaudRate(std::uint32_t baud);
    std::error_code setFraming(std::uint8_t dataBits, FtStopBits stopBits, FtParity parity);
    // The ftdi_sio latency timer where the port has one; a port without one (a
    // pseudo-terminal, another chip's driver) accepts the call and ignores it.
    std::error_code setLatencyTimer(std::uint8_t ms);

    // Returns once `count` bytes have come or `timeout` has passed since the call; a timeout
    // is not an error, `received` says how many came.
    std::error_code read(std::uint8_t* data, std::size_t count, std::chrono::milliseconds timeout,
                         std::size_t& received);
    // Returns once all bytes are handed to the system or `timeout` has passed.
    std::error_code write(const std::uint8_t* data, std::size_t count,
                          std::chrono::milliseconds timeout, std::size_t& written);
    std::error_code queueCounts(std::uint32_t& receive, std::uint32_t& transmit) const;
    std::error_code discard(bool receive, bool transmit);

    // False when the bound passed or the port failed; `failure` tells the two apart.
    bool waitForQueued(std::size_t count, std::chrono::milliseconds bound,
                       std::error_code& failure) const;
    bool waitForTransmitted(std::chrono::milliseconds bound, std::error_code& failure) const;

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace ziv
