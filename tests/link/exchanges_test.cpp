// The exchanges end as soon as the ZIV cannot have what they wait for.

#include "link/exchanges.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace ziv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A device whose writes fail one way or another; its waits only run out of time, as a
// port with nothing to say does.
class FailingWrites final : public FtdiDevice {
public:
    // Every write returns status_ and claims accepted_ bytes were sent, so one class covers a
    // refused write, a write that sends nothing and a short write.
    FailingWrites(FtStatus status, std::uint32_t accepted) : status_(status), accepted_(accepted) {}

    FtStatus resetDevice() override { return FtStatus::Ok; }
    FtStatus setBaudRate(std::uint32_t) override { return FtStatus::Ok; }
    FtStatus setDataCharacteristics(std::uint8_t, FtStopBits, FtParity) override {
        return FtStatus::Ok;
    }
    FtStatus setTimeouts(std::uint32_t, std::uint32_t) override { return FtStatus::Ok; }
    FtStatus setLatencyTimer(std::uint8_t) override { return FtStatus::Ok; }
    FtStatus getDriverVersion(std::uint32_t& version) override {
        version = 0;
        return FtStatus::Ok;
    }
    FtStatus write(const std::uint8_t*, std::uint32_t, std::uint32_t& written) override {
        ++writes;
        written = accepted_;
        // The failure text is set only for a non-Ok status, so lastFailure tells a refused write
        // apart from a short or empty write that still returns Ok.
        failure_ = ftOk(status_) ? "" : "write refused";
        return status_;
    }
    FtStatus read(std::uint8_t*, std::uint32_t, std::uint32_t& received) override {
        received = 0;
        return FtStatus::Ok;
    }
    FtStatus getStatus(QueueStatus& status) override {
        status = {};
        return FtStatus::Ok;
    }
    FtStatus purge(std::uint32_t) override { return FtStatus::Ok; }
    FtStatus close() override { return FtStatus::Ok; }
    // Each wait sleeps out its whole bound and then reports nothing queued, so an exchange that
    // waits at all runs past kAtOnce and fails the timing check.
    bool waitForQueued(std::uint32_t, std::chrono::milliseconds bound) override {
        failure_.clear();
        std::this_thread::sleep_for(bound);
        return false;
    }
    bool waitForTransmitted(std::chrono::milliseconds) override { return true; }
    std::string lastFailure() const override { return failure_; }

    int writes = 0;

private:
    FtStatus status_;
    std::uint32_t accepted_;
    std::string failure_;
};

// The driver lists no devices and refuses every open; the test gives the link its device by
// assigning handle directly, so identification plays no part.
class NoDriver final : public FtdiDriver {
public:
    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        count = 0;
        return FtStatus::Ok;
    }
    FtStatus open(std::uint32_t, std::unique_ptr<FtdiDevice>&) override {
        return FtStatus::DeviceNotFound;
    }
    std::string openFailure(std::uint32_t) const override { return {}; }
    std::string name() const override { return "none"; }
};

// Cases: IoError with 0 bytes accepted, Ok with 0 accepted, and Ok with 1 of the 2 command bytes
// accepted. Each must give nullopt well within 200ms, although the bound is 2000ms.
TEST(SendAndAwaitByte, AFailedSendEndsAtOnceWithoutAnAnswer) {
    constexpr auto kBound = 2000ms;
    constexpr auto kAtOnce = 200ms;
    const std::uint8_t command[] = {'A', 0x05};
    const struct {
        const char* what;
        FtStatus status;
        std::uint32_t accepted;
    } cases[] = {
        {"the write is refused", FtStatus::IoError, 0},
        {"the write times out with nothing sent", FtStatus::Ok, 0},
        {"only part of the command goes out", FtStatus::Ok, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NoDriver driver;
        ProgrammerLink link(driver, 16);
        auto device = std::make_unique<FailingWrites>(c.status, c.accepted);
        // The reference is taken before the move so that the write count can still be read once
        // the link owns the device.
        FailingWrites& failing = *device;
        link.handle = std::move(device);
        const auto start = Clock::now();
        EXPECT_EQ(sendAndAwaitByte(link, command, kBound), std::nullopt);
        EXPECT_LT(Clock::now() - start, kAtOnce);
        // One write only: a failed send is not retried.
        EXPECT_EQ(failing.writes, 1);
    }
}

}  // namespace
}  // namespace ziv
