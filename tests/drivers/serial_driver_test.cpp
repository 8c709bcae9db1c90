// The serial backend against a pseudo-terminal this test holds the master side of: what the
// test writes to the master is what the device receives, and the other way round.

#include "drivers/serial_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// `openConfigured` sets both timeouts to this value, so the write test below is bounded by it as
// well.
constexpr auto kReadTimeout = 100ms;
// Scheduling slack allowed on top of a timeout before a wait counts as too long.
constexpr auto kSlack = 300ms;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Holds each value 0 to 255 exactly once, so any byte the line changes, adds or drops shows up as
// a mismatch.
Bytes allByteValues() {
    Bytes b(256);
    std::iota(b.begin(), b.end(), std::uint8_t{0});
    return b;
}

// Owns the master side of a pseudo-terminal. `slavePath_` stays empty when any setup step fails,
// which every user of it checks first.
class TestPty {
public:
    TestPty() {
        // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        std::array<char, 128> name{};
        // `grantpt` and `unlockpt` must succeed before the slave side can be opened, and
        // `ptsname_r` gives its path.
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name.data(), name.size()) != 0)
            return;
        slavePath_ = name.data();
        termios t = attributes();
        ::cfmakeraw(&t);
        setAttributes(t);
    }
    ~TestPty() { hangUp(); }

    // Ends the master side, as a served ZIV that stops or an adapter that is pulled out.
    void hangUp() {
        // Setting `master_` to -1 makes a second call, or the destructor after an explicit
        // hang-up, do nothing.
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    // The pair shares one set of line settings; the master shows what the device set.
    termios attributes() const {
        termios t{};
        ::tcgetattr(master_, &t);
        return t;
    }
    void setAttributes(const termios& t) { ::tcsetattr(master_, TCSANOW, &t); }

    // Repeats partial writes until everything is sent, and stops silently at the first error or
    // zero-byte write.
    void send(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    // Up to `count` bytes the device sent, waiting at most `bound`.
    Bytes receive(std::size_t count, std::chrono::milliseconds bound) {
        Bytes got;
        // The deadline is fixed once, so however many pieces arrive, the total wait stays within
        // `bound`.
        const auto deadline = Clock::now() + bound;
        while (got.size() < count && Clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            // Rounding up keeps a remainder under 1 ms from turning into a zero-timeout poll that
            // returns at once.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            std::array<std::uint8_t, 512> buf{};
            // The read is capped at the bytes still wanted, so no more than `count` bytes are
            // taken from the master.
            const ssize_t n = ::read(master_, buf.data(), std::min(buf.size(), count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

class SerialDriverTest : public ::testing::Test {
protected:
    // `pty` is constructed before `SetUp`, and its slave is the driver's only device, at index 0.
    void SetUp() override {
        ASSERT_FALSE(pty.slavePath().empty()) << "no pseudo-terminal";
        driver = makeSerialDriver({pty.slavePath()});
    }

    // Uses EXPECT, because ASSERT cannot be used in a function that returns a value. Callers
    // ASSERT on the returned pointer instead.
    std::unique_ptr<FtdiDevice> openConfigured() {
        std::unique_ptr<FtdiDevice> device;
        EXPECT_EQ(driver->open(0, device), FtStatus::Ok);
        if (!device)
            return device;
        EXPECT_EQ(device->setTimeouts(kReadTimeout.count(), kReadTimeout.count()), FtStatus::Ok);
        return device;
    }

    // The buffer is cut to the bytes actually received, so a short read gives a short result.
    Bytes readFrom(FtdiDevice& device, std::uint32_t count, FtStatus expected = FtStatus::Ok) {
        Bytes buf(count);
        std::uint32_t received = 0;
        EXPECT_EQ(device.read(buf.data(), count, received), expected);
        buf.resize(received);
        return buf;
    }

    TestPty pty;
    std::unique_ptr<FtdiDriver> driver;
};

// ---- device list and opening ----

TEST(SerialDeviceList, GivenPathsAreExactlyTheDevices) {
    // The listing counts the given paths without opening them, so they need not exist. The driver
    // name lists them joined by commas.
    auto driver = makeSerialDriver({"/dev/ziv-a", "/dev/ziv-b", "/dev/ziv-c"});
    std::uint32_t count = 99;
    EXPECT_EQ(driver->createDeviceInfoList(count), FtStatus::Ok);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(driver->name(), "serial:/dev/ziv-a,/dev/ziv-b,/dev/ziv-c");
}

TEST(SerialDeviceList, SystemListEndsWhereItsCountSays) {
    auto driver = makeSerialDriver();
    std::uint32_t count = 0;
    ASSERT_EQ(driver->createDeviceInfoList(count), FtStatus::Ok);
    std::unique_ptr<FtdiDevice> device;
    // An index equal to the count is one past the end of the list.
    EXPECT_EQ(driver->open(count, device), FtStatus::DeviceNotFound);
    EXPECT_EQ(device, nullptr);
}

// The reason the serial backend gives when `path` does not open.
std::string openReasonOf(const std::string& path) {
    auto driver = makeSerialDriver({path});
    std::unique_ptr<FtdiDevice> device;
    driver->open(0, device);
    return driver->openFailure(0);
}

// openReasonOf in a child process that runs as an ordinary user; nothing when the child
// cannot drop its rights.
std::optional<std::string> openReasonAsOrdinaryUser(const std::string& path) {
    // The group is dropped before the user, because once the user is dropped the process may no
    // longer change its group. The child sends its reason through the pipe and leaves with
    // `_exit`.
    constexpr uid_t kNobody = 65534;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string reason = "cannot drop rights";
        if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
            reason = openReasonOf(path);
        const ssize_t written = ::write(pipeFds[1], reason.data(), reason.size());
        ::_exit(written == static_cast<ssize_t>(reason.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string reason;
    std::array<char, 256> chunk{};
    for (ssize_t n; (n = ::read(pipeFds[0], chunk.data(), chunk.size())) > 0;)
        reason.append(chunk.data(), static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    // A failed fork, a child that ended abnormally, a short write or rights that were not dropped
    // all give nothing.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || reason == "cannot drop rights")
        return std::nullopt;
    return reason;
}

TEST(SerialDeviceList, OpenFailuresAreReportedWithTheSystemsReason) {
    // Adding the process id to the folder name keeps test runs going at the same time apart.
    const auto dir =
        std::filesystem::temp_directory_path() / ("ziv-serial-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string regularFile = (dir / "plain-file").string();
    const std::string lockedFile = (dir / "no-permission").string();
    for (const auto& file : {regularFile, lockedFile}) {
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << file;
        ::close(fd);
    }
    ASSERT_EQ(::chmod(lockedFile.c_str(), 0), 0);
    TestPty pty;
    ASSERT_FALSE(pty.slavePath().empty()) << "no pseudo-terminal";
    // Another open holds the pseudo-terminal exclusively.
    std::unique_ptr<FtdiDevice> holder;
    ASSERT_EQ(makeSerialDriver({pty.slavePath()})->open(0, holder), FtStatus::Ok);

    struct Case {
        const char* what;
        std::string path;
        FtStatus expected;
        std::string reason;
    };
    // Each reason is the path followed by the cause. A missing path gives DeviceNotFound, a
    // directory OtherError, and a non-terminal or busy port DeviceNotOpened.
    const Case cases[] = {
        {"missing path", "/nonexistent/ziv-tty", FtStatus::DeviceNotFound,
         "/nonexistent/ziv-tty: No such file or directory"},
        {"a directory", dir.string(), FtStatus::OtherError, dir.string() + ": Is a directory"},
        {"not a terminal", regularFile, FtStatus::DeviceNotOpened,
         regularFile + ": not a terminal"},
        {"held by another open", pty.slavePath(), FtStatus::DeviceNotOpened,
         pty.slavePath() + ": busy (held by another program)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto driver = makeSerialDriver({c.path});
        std::unique_ptr<FtdiDevice> device;
        EXPECT_EQ(driver->open(0, device), c.expected);
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(driver->openFailure(0), c.reason);
    }

    // The administrator may open any file, so the refusal is seen from an ordinary user.
    const std::optional<std::string> denied =
        ::geteuid() == 0 ? openReasonAsOrdinaryUser(lockedFile) : openReasonOf(lockedFile);
    ASSERT_TRUE(denied) << "could not open as an ordinary user";
    EXPECT_EQ(*denied, lockedFile + ": Permission denied");
    std::filesystem::remove_all(dir);
}

TEST(SerialDeviceList, IndexPastTheListAndASuccessfulOpenAfterARefusal) {
    TestPty pty;
    ASSERT_FALSE(pty.slavePath().empty()) << "no pseudo-terminal";
    auto driver = makeSerialDriver({pty.slavePath()});
    std::unique_ptr<FtdiDevice> device;
    // Index 1 is one past the end of a one-entry list.
    EXPECT_EQ(driver->open(1, device), FtStatus::DeviceNotFound);
    EXPECT_EQ(device, nullptr);
    EXPECT_FALSE(driver->openFailure(1).empty());
    std::unique_ptr<FtdiDevice> holder;
    ASSERT_EQ(driver->open(0, holder), FtStatus::Ok);
    // With `holder` open, a second open of the same port is refused, and the refusal leaves a
    // reason for index 0.
    ASSERT_EQ(driver->open(0, device), FtStatus::DeviceNotOpened);
    EXPECT_FALSE(driver->openFailure(0).empty());
    holder.reset();
    // Once the holder is released the port opens again, and the reason recorded for index 0 is
    // cleared.
    ASSERT_EQ(driver->open(0, device), FtStatus::Ok);
    EXPECT_EQ(driver->openFailure(0), "") << "an open that worked leaves no old reason behind";
}

TEST_F(SerialDriverTest, SecondOpenFailsWhileTheFirstHoldsThePort) {
    auto first = openConfigured();
    ASSERT_TRUE(first);
    std::unique_ptr<FtdiDevice> second;
    EXPECT_EQ(driver->open(0, second), FtStatus::DeviceNotOpened);
    EXPECT_EQ(second, nullptr);

    EXPECT_EQ(first->close(), FtStatus::Ok);
    // A second open succeeds only after the first device has closed.
    EXPECT_EQ(driver->open(0, second), FtStatus::Ok) << "closing must release the port";
}

TEST_F(SerialDriverTest, ClosedDeviceRefusesEveryCall) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->close(), FtStatus::Ok);
    std::uint8_t byte = 0x42;
    std::uint32_t n = 0;
    std::uint32_t version = 0;
    QueueStatus status;
    const std::pair<const char*, std::function<FtStatus()>> calls[] = {
        {"reset", [&] { return device->resetDevice(); }},
        {"baud", [&] { return device->setBaudRate(921600); }},
        {"8N1", [&] { return device->setDataCharacteristics(8, FtStopBits::One, FtParity::None); }},
        {"timeouts", [&] { return device->setTimeouts(300, 300); }},
        {"latency", [&] { return device->setLatencyTimer(2); }},
        {"version", [&] { return device->getDriverVersion(version); }},
        {"write", [&] { return device->write(&byte, 1, n); }},
        {"read", [&] { return device->read(&byte, 1, n); }},
        {"status", [&] { return device->getStatus(status); }},
        {"purge", [&] { return device->purge(kPurgeRx | kPurgeTx); }},
        {"close", [&] { return device->close(); }},
    };
    // Every call after close returns InvalidHandle, even a second close.
    for (const auto& [what, call] : calls) EXPECT_EQ(call(), FtStatus::InvalidHandle) << what;
    EXPECT_FALSE(device->waitForQueued(1, 10ms));
    EXPECT_FALSE(device->waitForTransmitted(10ms));
}

// ---- line settings ----

TEST_F(SerialDriverTest, OpenMakesACookedLineRaw) {
    // Cooked flags are set on the shared settings, so the check below shows that opening clears
    // each of them.
    termios cooked = pty.attributes();
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_cflag |= PARENB | CSTOPB;
    pty.setAttributes(cooked);

    auto device = openConfigured();
    ASSERT_TRUE(device);
    const termios t = pty.attributes();
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
}

TEST_F(SerialDriverTest, BaudRatesReachTheLine) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    const std::pair<std::uint32_t, speed_t> rates[] = {
        {921600, B921600}, {115200, B115200}, {9600, B9600}, {921600, B921600}};
    for (const auto& [baud, code] : rates) {
        EXPECT_EQ(device->setBaudRate(baud), FtStatus::Ok) << baud;
        const termios t = pty.attributes();
        EXPECT_EQ(::cfgetospeed(&t), code) << baud;
        EXPECT_EQ(::cfgetispeed(&t), code) << baud;
    }
    // 123457 is not among the rates the line accepts, so it is refused and the line keeps its last
    // rate.
    EXPECT_EQ(device->setBaudRate(123457), FtStatus::InvalidParameter);
    const termios after = pty.attributes();
    EXPECT_EQ(::cfgetospeed(&after), B921600) << "a refused rate changes nothing";
}

TEST_F(SerialDriverTest, DataCharacteristicsReachTheLine) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    struct Case {
        std::uint8_t bits;
        FtStopBits stop;
        FtParity parity;
        tcflag_t expected;
    };
    // A pseudo-terminal forces 8 bits and clears the parity enable, so only the stop bits
    // and the kind of parity show.
    const Case cases[] = {
        {7, FtStopBits::Two, FtParity::Even, CSTOPB},
        {8, FtStopBits::One, FtParity::Odd, PARODD},
        {8, FtStopBits::One, FtParity::Mark, CMSPAR | PARODD},
        {8, FtStopBits::Two, FtParity::Space, CSTOPB | CMSPAR},
        {8, FtStopBits::One, FtParity::None, 0},
    };
    constexpr tcflag_t kVisible = CSTOPB | PARODD | CMSPAR;
    for (const Case& c : cases) {
        EXPECT_EQ(device->setDataCharacteristics(c.bits, c.stop, c.parity), FtStatus::Ok);
        EXPECT_EQ(pty.attributes().c_cflag & kVisible, c.expected)
            << int(c.bits) << " bits, parity " << int(c.parity);
    }
    // A known framing is set before the 9-bit call is refused, so the check that follows sees
    // CSTOPB|PARODD left unchanged.
    EXPECT_EQ(device->setDataCharacteristics(8, FtStopBits::Two, FtParity::Odd), FtStatus::Ok);
    EXPECT_EQ(device->setDataCharacteristics(9, FtStopBits::One, FtParity::None),
              FtStatus::InvalidParameter);
    EXPECT_EQ(pty.attributes().c_cflag & kVisible, CSTOPB | PARODD)
        << "a refused framing changes nothing";
}

TEST_F(SerialDriverTest, LatencyTimerAndVersionOnAPortWithoutBridgeAttributes) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    // The latency call succeeds even on a port that has no such setting.
    EXPECT_EQ(device->setLatencyTimer(2), FtStatus::Ok);
    std::uint32_t version = 0;
    EXPECT_EQ(device->getDriverVersion(version), FtStatus::Ok);
    EXPECT_EQ(version, 0x00030000u) << "the documented termios backend version";
}

// ---- reading and writing ----

TEST_F(SerialDriverTest, ReadWithNothingComingEndsAtTheReadTimeout) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    const auto start = Clock::now();
    EXPECT_TRUE(readFrom(*device, 10).empty());
    // 5 ms below the timeout is allowed for timer granularity.
    EXPECT_GE(since(start), kReadTimeout - 5ms);
    EXPECT_LT(since(start), kReadTimeout + kSlack);
}

TEST_F(SerialDriverTest, ShortAnswerIsReturnedAtTheTimeout) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    pty.send({'V', '4', '2'});
    const auto start = Clock::now();
    EXPECT_EQ(readFrom(*device, 10), (Bytes{'V', '4', '2'}));
    EXPECT_GE(since(start), kReadTimeout - 5ms) << "fewer bytes than asked: wait the timeout";
}

TEST_F(SerialDriverTest, ReadEndsAsSoonAsTheCountHasCome) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    // With a 5 s timeout, finishing within 1 s shows that the read ends when all 8 bytes have
    // come, not at the timeout.
    ASSERT_EQ(device->setTimeouts(5000, 5000), FtStatus::Ok);
    std::thread late([this] {
        std::this_thread::sleep_for(30ms);
        pty.send({1, 2, 3, 4, 5, 6, 7, 8});
    });
    const auto start = Clock::now();
    const Bytes got = readFrom(*device, 8);
    late.join();
    EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_LT(since(start), 1000ms);
}

TEST_F(SerialDriverTest, OneTimeoutCoversAnAnswerArrivingInPieces) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->setTimeouts(200, 200), FtStatus::Ok);
    std::atomic<bool> stop{false};
    // One byte arrives every 40 ms, so about 5 arrive within the 200 ms timeout. If each byte
    // restarted the timeout, the read would run on to all 20 bytes, about 800 ms. `stop` lets the
    // thread end early.
    std::thread dribble([&] {
        for (std::uint8_t i = 0; i < 20 && !stop; ++i) {
            pty.send({i});
            std::this_thread::sleep_for(40ms);
        }
    });
    const auto start = Clock::now();
    const Bytes got = readFrom(*device, 20);
    const auto took = since(start);
    stop = true;
    dribble.join();
    EXPECT_GE(took, 195ms);
    EXPECT_LT(took, 200ms + kSlack) << "each piece must not restart the timeout";
    EXPECT_GT(got.size(), 1u);
    EXPECT_LT(got.size(), 20u);
}

TEST_F(SerialDriverTest, EveryByteValuePassesBothWaysUnchanged) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    const Bytes all = allByteValues();
    pty.send(all);
    EXPECT_EQ(readFrom(*device, 256), all);

    std::uint32_t written = 0;
    EXPECT_EQ(device->write(all.data(), 256, written), FtStatus::Ok);
    EXPECT_EQ(written, 256u);
    EXPECT_EQ(pty.receive(256, 1000ms), all);
}

TEST_F(SerialDriverTest, WriteToALineNobodyReadsEndsAtTheWriteTimeout) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    // 1 MiB is far more than the terminal buffers while nobody reads the master. The write stops
    // at the write timeout with fewer bytes written and still returns Ok.
    const Bytes lots(1 << 20, 0x55);
    std::uint32_t written = 0;
    const auto start = Clock::now();
    EXPECT_EQ(device->write(lots.data(), static_cast<std::uint32_t>(lots.size()), written),
              FtStatus::Ok);
    EXPECT_LT(written, lots.size());
    EXPECT_GE(since(start), kReadTimeout - 5ms);
    EXPECT_LT(since(start), kReadTimeout + kSlack);
}

// ---- queue counts and waits ----

TEST_F(SerialDriverTest, StatusCountsTheBytesWaiting) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    pty.send({1, 2, 3, 4, 5});
    // Waiting until all 5 bytes are queued makes the counts below exact.
    ASSERT_TRUE(device->waitForQueued(5, 1000ms));
    QueueStatus status;
    ASSERT_EQ(device->getStatus(status), FtStatus::Ok);
    EXPECT_EQ(status.receiveQueue, 5u);
    EXPECT_EQ(status.transmitQueue, 0u);
    EXPECT_EQ(readFrom(*device, 2), (Bytes{1, 2}));
    ASSERT_EQ(device->getStatus(status), FtStatus::Ok);
    EXPECT_EQ(status.receiveQueue, 3u);
    // Nothing was written, so waiting for the transmit queue to empty succeeds.
    EXPECT_TRUE(device->waitForTransmitted(1000ms));
}

TEST_F(SerialDriverTest, WaitForQueuedWakesWhenTheBytesCome) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    std::thread late([this] {
        std::this_thread::sleep_for(50ms);
        pty.send({7});
        std::this_thread::sleep_for(20ms);
        pty.send({8, 9});
    });
    const auto start = Clock::now();
    // Three bytes are wanted, and they arrive in two pieces 20 ms apart.
    const bool arrived = device->waitForQueued(3, 5000ms);
    late.join();
    EXPECT_TRUE(arrived);
    EXPECT_LT(since(start), 1000ms);
}

TEST_F(SerialDriverTest, WaitForQueuedEndsAtItsBoundWithoutSpinning) {
    // An empty queue and a part-filled one are waited on differently; neither may spin.
    for (const Bytes& already : {Bytes{}, Bytes{1, 2}}) {
        SCOPED_TRACE(already.size());
        auto device = openConfigured();
        ASSERT_TRUE(device);
        pty.send(already);
        if (!already.empty()) {
            ASSERT_TRUE(device->waitForQueued(already.size(), 1000ms));
        }
        // Thread CPU time under 50 ms during a 200 ms wait shows that the wait slept rather than
        // polling in a loop.
        timespec cpu0{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        const auto start = Clock::now();
        EXPECT_FALSE(device->waitForQueued(4, 200ms));
        const auto took = since(start);
        timespec cpu1{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        const double cpuMs =
            (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
        EXPECT_GE(took, 195ms);
        EXPECT_LT(took, 200ms + kSlack);
        EXPECT_LT(cpuMs, 50.0) << "the wait used the processor for " << cpuMs << " ms";
        // The port is opened exclusively, so it must be closed before the next iteration opens it
        // again.
        device->close();
    }
}

TEST_F(SerialDriverTest, PurgeAndResetEmptyWhatTheyShould) {
    struct Case {
        const char* what;
        std::function<FtStatus(FtdiDevice&)> action;
        std::uint32_t leftQueued;
    };
    // `leftQueued` is the receive queue left after the action. Purging transmit, or purging
    // nothing, keeps the 5 received bytes, while purging receive or resetting empties it.
    const Case cases[] = {
        {"purge receive", [](FtdiDevice& d) { return d.purge(kPurgeRx); }, 0},
        {"purge transmit", [](FtdiDevice& d) { return d.purge(kPurgeTx); }, 5},
        {"purge both", [](FtdiDevice& d) { return d.purge(kPurgeRx | kPurgeTx); }, 0},
        {"purge nothing", [](FtdiDevice& d) { return d.purge(0); }, 5},
        {"reset", [](FtdiDevice& d) { return d.resetDevice(); }, 0},
    };
    auto device = openConfigured();
    ASSERT_TRUE(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty receive queue, whatever the case before it left.
        ASSERT_EQ(device->purge(kPurgeRx), FtStatus::Ok);
        pty.send({1, 2, 3, 4, 5});
        ASSERT_TRUE(device->waitForQueued(5, 1000ms));
        EXPECT_EQ(c.action(*device), FtStatus::Ok);
        QueueStatus status;
        ASSERT_EQ(device->getStatus(status), FtStatus::Ok);
        EXPECT_EQ(status.receiveQueue, c.leftQueued);
        // Reading 5 bytes within the read timeout returns exactly the bytes the action left.
        EXPECT_EQ(readFrom(*device, 5).size(), c.leftQueued);
    }
}

// ---- reasons of the calls on an open port ----

TEST_F(SerialDriverTest, OnlyAFailedCallLeavesAReason) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->setBaudRate(123457), FtStatus::InvalidParameter);
    // A failed call records the port path followed by the system's message. The next successful
    // call clears it.
    EXPECT_EQ(device->lastFailure(), pty.slavePath() + ": Invalid argument");
    EXPECT_EQ(device->setBaudRate(921600), FtStatus::Ok);
    EXPECT_EQ(device->lastFailure(), "");
    // Running out of time is no failure of the port.
    EXPECT_TRUE(readFrom(*device, 4).empty());
    EXPECT_EQ(device->lastFailure(), "");
    EXPECT_FALSE(device->waitForQueued(1, 20ms));
    EXPECT_EQ(device->lastFailure(), "");
}

TEST_F(SerialDriverTest, APortWhoseOtherSideIsGoneSaysTheLinkWasLost) {
    auto device = openConfigured();
    ASSERT_TRUE(device);
    // Closing the master makes the device's side see the link as gone.
    pty.hangUp();
    std::uint8_t byte = 0x42;
    std::uint32_t n = 0;
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"write", [&] { return ftOk(device->write(&byte, 1, n)); }},
        {"read", [&] { return ftOk(device->read(&byte, 1, n)); }},
        {"wait for bytes", [&] { return device->waitForQueued(1, 5000ms); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        const auto start = Clock::now();
        EXPECT_FALSE(call());
        // Each call must return well within the 5 s wait bound, and must record `kLinkLostReason`.
        EXPECT_LT(since(start), kSlack) << "a lost port must not wait out the bound";
        EXPECT_EQ(device->lastFailure(), kLinkLostReason);
    }
}

}  // namespace
}  // namespace ziv
