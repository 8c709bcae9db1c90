#include "sim/sim_driver.h"

namespace ziv::sim {

namespace {

class SimDevice final : public FtdiDevice {
public:
    explicit SimDevice(std::shared_ptr<SimZiv> ziv) : ziv_(std::move(ziv)) {}
    ~SimDevice() override { close(); }

    FtStatus resetDevice() override {
        return guarded([&] { ziv_->resetDevice(); });
    }
    FtStatus setBaudRate(std::uint32_t baud) override {
        return change([baud](LinkSettings& s) { s.baudRate = baud; });
    }
    FtStatus setDataCharacteristics(std::uint8_t wordLength, FtStopBits stopBits,
                                    FtParity parity) override {
        return change([=](LinkSettings& s) {
            s.wordLength = wordLength;
            s.stopBits = static_cast<std::uint8_t>(stopBits);
            s.parity = static_cast<std::uint8_t>(parity);
        });
    }
    FtStatus setTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        return change([=](LinkSettings& s) {
            s.readTimeoutMs = readMs;
            s.writeTimeoutMs = writeMs;
        });
    }
    FtStatus setLatencyTimer(std::uint8_t ms) override {
        return change([ms](LinkSettings& s) { s.latencyTimerMs = ms; });
    }
    FtStatus getDriverVersion(std::uint32_t& version) override {
        return guarded([&] { version = ziv_->driverVersion(); });
    }
    FtStatus write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
        written = 0;
        return guarded([&] { written = ziv_->write(data, count); });
    }
    FtStatus read(std::uint8_t* data, std::uint32_t count, std::uint32_t& received) override {
        received = 0;
        return guarded([&] { received = ziv_->read(data, count); });
    }
    FtStatus getStatus(QueueStatus& status) override {
        return guarded([&] {
            status.receiveQueue = ziv_->queued();
            status.transmitQueue = ziv_->transmitQueued();
            status.eventStatus = 0;
        });
    }
    FtStatus purge(std::uint32_t mask) override {
        return guarded([&] { ziv_->purge(mask & kPurgeRx, mask & kPurgeTx); });
    }
    FtStatus close() override {
        if (!open_)
            return FtStatus::InvalidHandle;
        open_ = false;
        ziv_->close();
        return FtStatus::Ok;
    }
    bool waitForQueued(std::uint32_t count, std::chrono::milliseconds bound) override {
        return open_ && ziv_->waitForQueued(count, bound);
    }
    bool waitForTransmitted(std::chrono::milliseconds bound) override {
        return open_ && ziv_->waitForTransmitted(bound);
    }

private:
    template <class F>
    FtStatus guarded(F&& f) {
        if (!open_)
            return FtStatus::InvalidHandle;
        f();
        return FtStatus::Ok;
    }
    FtStatus change(const std::function<void(LinkSettings&)>& c) {
        return guarded([&] { ziv_->applySettings(c); });
    }

    std::shared_ptr<SimZiv> ziv_;
    bool open_ = true;
};

}  // namespace

std::shared_ptr<SimZiv> SimDriver::addDevice(bool opens) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::make_shared<SimZiv>(), opens});
    return entries_.back().ziv;
}

std::shared_ptr<SimZiv> SimDriver::device(std::uint32_t index) const {
    std::lock_guard lock(mutex_);
    return index < entries_.size() ? entries_[index].ziv : nullptr;
}

std::size_t SimDriver::deviceTotal() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void SimDriver::setListFails(bool fails) {
    std::lock_guard lock(mutex_);
    listFails_ = fails;
}

void SimDriver::setOpens(std::uint32_t index, bool opens) {
    std::lock_guard lock(mutex_);
    if (index < entries_.size())
        entries_[index].opens = opens;
}

FtStatus SimDriver::createDeviceInfoList(std::uint32_t& count) {
    std::lock_guard lock(mutex_);
    count = 0;
    if (listFails_)
        return FtStatus::OtherError;
    count = static_cast<std::uint32_t>(entries_.size());
    return FtStatus::Ok;
}

FtStatus SimDriver::open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) {
    device.reset();
    std::shared_ptr<SimZiv> ziv;
    {
        std::lock_guard lock(mutex_);
        if (index >= entries_.size())
            return FtStatus::DeviceNotFound;
        if (!entries_[index].opens)
            return FtStatus::DeviceNotOpened;
        ziv = entries_[index].ziv;
    }
    if (!ziv->tryOpen())
        return FtStatus::DeviceNotOpened;
    device = std::make_unique<SimDevice>(std::move(ziv));
    return FtStatus::Ok;
}

}  // namespace ziv::sim
