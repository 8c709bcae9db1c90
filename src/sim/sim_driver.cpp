/*
 * Implements the simulated FTDI driver: SimDriver keeps a locked list of entries, each holding a
 * SimZiv, an opens flag and a shared present flag, and open hands out a SimDevice bound to one
 * entry's SimZiv and present flag. Each SimDevice call checks that it is still open and that its
 * entry has not been unplugged, then forwards to the SimZiv, which does the work under its own
 * lock. Open refusals are recorded per index, so openFailure reports the reason until a later open
 * of that index succeeds.
 */
#include "sim/sim_driver.h"

namespace ziv::sim {

namespace {

class SimDevice final : public FtdiDevice {
public:
    SimDevice(std::shared_ptr<SimZiv> ziv, std::shared_ptr<const std::atomic<bool>> present)
        : ziv_(std::move(ziv)), present_(std::move(present)) {}
    // Closing on destruction clears the SimZiv's open flag, so the next SimDriver::open of the
    // same index can succeed.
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
        // Zeroed first so a call refused by guarded reports nothing written; read does the same
        // with received.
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
    // A second close returns InvalidHandle; close skips the unplugged check, so it still succeeds
    // and releases the SimZiv after an unplug.
    FtStatus close() override {
        if (!open_)
            return FtStatus::InvalidHandle;
        open_ = false;
        ziv_->close();
        return FtStatus::Ok;
    }
    bool waitForQueued(std::uint32_t count, std::chrono::milliseconds bound) override {
        return waited([&] { return ziv_->waitForQueued(count, bound); });
    }
    bool waitForTransmitted(std::chrono::milliseconds bound) override {
        return waited([&] { return ziv_->waitForTransmitted(bound); });
    }
    std::string lastFailure() const override { return failure_; }

private:
    // present_ is the atomic flag SimDriver::unplug clears; once it is false, every later call
    // records kLinkLostReason as the failure.
    bool unplugged() {
        if (*present_)
            return false;
        failure_ = kLinkLostReason;
        return true;
    }
    // Each forwarded call starts with an empty failure, returns InvalidHandle after close and
    // IoError after unplug, and only otherwise runs f and reports Ok.
    template <class F>
    FtStatus guarded(F&& f) {
        failure_.clear();
        if (!open_)
            return FtStatus::InvalidHandle;
        if (unplugged())
            return FtStatus::IoError;
        f();
        return FtStatus::Ok;
    }
    // A device unplugged during the wait ends it as failed, even if bytes came before.
    template <class F>
    bool waited(F&& wait) {
        failure_.clear();
        if (!open_ || unplugged())
            return false;
        const bool done = wait();
        return !unplugged() && done;
    }
    // Each link setting goes through SimZiv::applySettings, so the change is made under the ZIV's
    // lock and is what the next write's ReceivedChunk records.
    FtStatus change(const std::function<void(LinkSettings&)>& c) {
        return guarded([&] { ziv_->applySettings(c); });
    }

    std::shared_ptr<SimZiv> ziv_;
    std::shared_ptr<const std::atomic<bool>> present_;
    bool open_ = true;
    std::string failure_;
};

}  // namespace

// The new device takes index entries_.size(); e.g. after two calls the second device is at index
// 1.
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

void SimDriver::unplug(std::uint32_t index) {
    std::shared_ptr<SimZiv> ziv;
    {
        std::lock_guard lock(mutex_);
        // Out-of-range indexes are ignored; the present flag is cleared before the entry is
        // erased, so device objects already open see the unplug even though the entry is gone.
        if (index >= entries_.size())
            return;
        *entries_[index].present = false;
        ziv = entries_[index].ziv;
        entries_.erase(entries_.begin() + index);
    }
    // Wakes a host that waits on the device.
    ziv->close();
}

std::string SimDriver::openFailure(std::uint32_t index) const {
    std::lock_guard lock(mutex_);
    // An index with no recorded refusal gives an empty string.
    const auto it = openFailures_.find(index);
    return it == openFailures_.end() ? std::string() : it->second;
}

FtStatus SimDriver::refuseOpen(std::uint32_t index, FtStatus status, const char* why) {
    std::lock_guard lock(mutex_);
    // The reason replaces any earlier one for the same index; e.g. index 2 refused as not present
    // records "simulated device 2: not present".
    openFailures_[index] = "simulated device " + std::to_string(index) + ": " + why;
    return status;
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
    std::shared_ptr<std::atomic<bool>> present;
    bool opens = true;
    {
        // The entry is copied under the driver lock, and that lock is released before tryOpen
        // takes the ZIV's own lock, so the two are not held together here.
        std::lock_guard lock(mutex_);
        if (index < entries_.size()) {
            ziv = entries_[index].ziv;
            present = entries_[index].present;
            opens = entries_[index].opens;
        }
    }
    if (!ziv)
        return refuseOpen(index, FtStatus::DeviceNotFound, "not present");
    // An entry marked not to open and a SimZiv already open through another device object are
    // refused alike, with kBusyReason.
    if (!opens || !ziv->tryOpen())
        return refuseOpen(index, FtStatus::DeviceNotOpened, kBusyReason);
    {
        std::lock_guard lock(mutex_);
        // A successful open clears any reason recorded for this index.
        openFailures_.erase(index);
    }
    device = std::make_unique<SimDevice>(std::move(ziv), std::move(present));
    return FtStatus::Ok;
}

}  // namespace ziv::sim
