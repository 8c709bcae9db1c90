#include "drivers/serial_port_termios.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <thread>
#include <utility>

namespace ziv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// While some but not all awaited bytes are queued, poll() reports "readable" at once, so the
// wait sleeps in slices this short instead; at 921600 baud a slice is about 90 bytes.
constexpr milliseconds kQueueWaitSlice{1};

std::error_code lastError() {
    return {errno, std::system_category()};
}
std::error_code errorOf(std::errc e) {
    return std::make_error_code(e);
}

struct BaudCode {
    std::uint32_t baud;
    speed_t code;
};

constexpr auto kBaudCodes = std::to_array<BaudCode>({
    {300, B300},         {600, B600},         {1200, B1200},       {2400, B2400},
    {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},
#ifdef B460800
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
#endif
});

enum class Readiness { Ready, TimedOut, Failed };

// Waits in poll() until `events` are possible on `fd` or `deadline` passes.
Readiness waitUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto remaining = deadline - Clock::now();
        if (remaining <= Clock::duration::zero())
            return Readiness::TimedOut;
        // Rounded up, so a wait never ends early and returns to poll() with 0 ms.
        const auto ms = std::chrono::ceil<milliseconds>(remaining).count();
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(ms, 60'000)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Readiness::Failed;
        if (r == 0)
            continue;
        // A hung-up port also reports itself readable (its reads return 0 at once), so the
        // hang-up is looked at first; otherwise a read would spin until its deadline.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return Readiness::Failed;
        if (p.revents & events)
            return Readiness::Ready;
        return Readiness::Failed;
    }
}

std::error_code changeAttributes(int fd, auto&& change) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return lastError();
    if (auto ec = change(t))
        return ec;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return lastError();
    return {};
}

// Every byte passes untouched in both directions; reads never block inside the system (the
// waiting is done in poll() with our own deadlines).
void makeRaw(termios& t) {
    ::cfmakeraw(&t);
    t.c_iflag &= ~(IXOFF | IXANY | INPCK);
    t.c_cflag &= ~(CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

// The ftdi_sio driver shows the bridge's latency timer as a sysfs attribute of the USB
// interface behind the tty; empty when the port has no such attribute.
std::filesystem::path latencyTimerFile(const std::string& portPath) {
    std::error_code ec;
    const auto device = std::filesystem::canonical(portPath, ec);
    if (ec)
        return {};
    auto file =
        std::filesystem::path("/sys/class/tty") / device.filename() / "device" / "latency_timer";
    return std::filesystem::exists(file, ec) ? file : std::filesystem::path{};
}

std::error_code readSmallFile(const std::filesystem::path& file, std::string& text) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    std::array<char, 32> buf{};
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    const auto ec = n < 0 ? lastError() : std::error_code{};
    ::close(fd);
    if (!ec)
        text.assign(buf.data(), static_cast<std::size_t>(n));
    return ec;
}

std::error_code writeSmallFile(const std::filesystem::path& file, std::string_view text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    const ssize_t n = ::write(fd, text.data(), text.size());
    const auto ec = n < 0 ? lastError() : std::error_code{};
    ::close(fd);
    return ec;
}

}  // namespace

TermiosPort::~TermiosPort() {
    close();
}

std::error_code TermiosPort::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    auto fail = [fd](std::error_code ec) {
        ::close(fd);
        return ec;
    };
    if (!::isatty(fd))
        return fail(errorOf(std::errc::inappropriate_io_control_operation));
    // TIOCEXCL refuses later openers, but not one with administrator rights; the lock on the
    // open file refuses everyone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? errorOf(std::errc::device_or_resource_busy)
                                         : lastError());
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail(lastError());
    if (auto ec = changeAttributes(fd, [](termios& t) {
            makeRaw(t);
            return std::error_code{};
        }))
        return fail(ec);
    fd_ = fd;
    path_ = path;
    return {};
}

void TermiosPort::close() {
    if (fd_ < 0)
        return;
    // The exclusive flag belongs to the tty, not to this descriptor: another holder of the
    // tty (ziv-sim keeps its own) would otherwise keep out the next opener.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

std::error_code TermiosPort::setBaudRate(std::uint32_t baud) {
    if (fd_ < 0)
        return errorOf(std::errc::bad_file_descriptor);
    const auto it = std::find_if(kBaudCodes.begin(), kBaudCodes.end(),
                                 [baud](const BaudCode& b) { return b.baud == baud; });
    if (it == kBaudCodes.end())
        return errorOf(std::errc::invalid_argument);
    return changeAttributes(fd_, [code = it->code](termios& t) {
        if (::cfsetispeed(&t, code) != 0 || ::cfsetospeed(&t, code) != 0)
            return lastError();
        return std::error_code{};
    });
}

std::error_code TermiosPort::setFraming(std::uint8_t dataBits, FtStopBits stopBits,
                                        FtParity parity) {
    if (fd_ < 0)
        return errorOf(std::errc::bad_file_descriptor);
    constexpr std::array<tcflag_t, 4> kSizes = {CS5, CS6, CS7, CS8};
    if (dataBits < 5 || dataBits > 8)
        return errorOf(std::errc::invalid_argument);
    tcflag_t parityFlags = 0;
    switch (parity) {
        case FtParity::None:
            parityFlags = 0;
            break;
        case FtParity::Odd:
            parityFlags = PARENB | PARODD;
            break;
        case FtParity::Even:
            parityFlags = PARENB;
            break;
        case FtParity::Mark:
            parityFlags = PARENB | CMSPAR | PARODD;
            break;
        case FtParity::Space:
            parityFlags = PARENB | CMSPAR;
            break;
        default:
            return errorOf(std::errc::invalid_argument);
    }
    if (stopBits != FtStopBits::One && stopBits != FtStopBits::Two)
        return errorOf(std::errc::invalid_argument);
    return changeAttributes(fd_, [&](termios& t) {
        t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
        t.c_cflag |= kSizes[dataBits - 5] | parityFlags;
        if (stopBits == FtStopBits::Two)
            t.c_cflag |= CSTOPB;
        return std::error_code{};
    });
}

std::error_code TermiosPort::setLatencyTimer(std::uint8_t ms) {
    if (fd_ < 0)
        return errorOf(std::errc::bad_file_descriptor);
    const auto file = latencyTimerFile(path_);
    if (file.empty())
        return {};
    // The attribute is writable by the administrator only; a value already set (by a udev
    // rule, say) is accepted without writing.
    std::string current;
    unsigned value = 0;
    if (!readSmallFile(file, current) &&
        std::from_chars(current.data(), current.data() + current.size(), value).ec == std::errc{} &&
        value == ms)
        return {};
    return writeSmallFile(file, std::to_string(ms));
}

std::error_code TermiosPort::read(std::uint8_t* data, std::size_t count, milliseconds timeout,
                                  std::size_t& received) {
    received = 0;
    if (fd_ < 0)
        return errorOf(std::errc::bad_file_descriptor);
    // One deadline for the whole call, however many pieces the bytes arrive in.
    const auto deadline = Clock::now() + timeout;
    while (received < count) {
        const ssize_t n = ::read(fd_, data + received, count - received);
        if (n > 0) {
            received += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return lastError();
        const Readiness r = waitUntil(fd_, POLLIN, deadline);
        if (r == Readiness::TimedOut)
            break;
        if (r == Readiness::Failed)
            return errorOf(std::errc::io_error);
    }
    return {};
}

std::error_code TermiosPort::write(const std::uint8_t* data, std::size_t count,
                                   milliseconds timeout, std::size_t& written) {
    written = 0;
    if (fd_ < 0)
        return errorOf(std::errc::bad_file_descriptor);
    const auto deadline = Clock::now() + timeout;
    while (written < count) {
        const ssize_t n = ::write(fd_, data + written, count - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return lastError();
        const Readiness r = waitUntil(fd_, POLLOUT, deadline);
        if (r == Readiness::TimedOut)
            break;
        if (r == Readiness::Failed)
            return errorOf(std::errc::io_error);
    }
    return {};
}

std::error_code TermiosPort::queueCounts(std::uint32_t& receive, std::uint32_t& transmit) const {
    receive = transmit = 0;
    if (fd_ < 0)
        return errorOf(std::errc::bad_file_descriptor);
    int rx = 0;
    int tx = 0;
    if (::ioctl(fd_, FIONREAD, &rx) != 0 || ::ioctl(fd_, TIOCOUTQ, &tx) != 0)
        return lastError();
    receive = static_cast<std::uint32_t>(std::max(rx, 0));
    transmit = static_cast<std::uint32_t>(std::max(tx, 0));
    return {};
}

std::error_code TermiosPort::discard(bool receive, bool transmit) {
    if (fd_ < 0)
        return errorOf(std::errc::bad_file_descriptor);
    if (!receive && !transmit)
        return {};
    const int which = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(fd_, which) == 0 ? std::error_code{} : lastError();
}

bool TermiosPort::waitForQueued(std::size_t count, milliseconds bound,
                                std::error_code& failure) const {
    failure.clear();
    if (fd_ < 0) {
        failure = errorOf(std::errc::bad_file_descriptor);
        return false;
    }
    const auto deadline = Clock::now() + bound;
    bool wokeToNothing = false;
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, FIONREAD, &queued) != 0) {
            failure = lastError();
            return false;
        }
        if (static_cast<std::size_t>(std::max(queued, 0)) >= count)
            return true;
        const auto remaining = deadline - Clock::now();
        if (remaining <= Clock::duration::zero())
            return false;
        // An empty queue can be waited on in poll(), which wakes with the first byte.
        if (queued == 0 && !wokeToNothing) {
            const Readiness r = waitUntil(fd_, POLLIN, deadline);
            if (r == Readiness::Failed) {
                failure = errorOf(std::errc::io_error);
                return false;
            }
            wokeToNothing = r == Readiness::Ready;
            continue;
        }
        wokeToNothing = false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kQueueWaitSlice, remaining));
    }
}

bool TermiosPort::waitForTransmitted(milliseconds bound, std::error_code& failure) const {
    failure.clear();
    if (fd_ < 0) {
        failure = errorOf(std::errc::bad_file_descriptor);
        return false;
    }
    // The system offers no bounded drain, so the output queue is watched in short sleeps.
    const auto deadline = Clock::now() + bound;
    for (;;) {
        int pending = 0;
        if (::ioctl(fd_, TIOCOUTQ, &pending) != 0) {
            failure = lastError();
            return false;
        }
        if (pending <= 0)
            return true;
        const auto remaining = deadline - Clock::now();
        if (remaining <= Clock::duration::zero())
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kQueueWaitSlice, remaining));
    }
}

}  // namespace ziv
