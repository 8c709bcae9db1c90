#pragma once
// The FtdiDriver backend over simulated devices: a device list that may be empty, fail to
// be listed, hold several devices, one that will not open or one that is unplugged.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/ftdi_driver.h"
#include "sim/sim_ziv.h"

namespace ziv::sim {

class SimDriver final : public FtdiDriver {
public:
    SimDriver() = default;

    // Adds a device at the next index; returns it for set-up and inspection.
    std::shared_ptr<SimZiv> addDevice(bool opens = true);
    std::shared_ptr<SimZiv> device(std::uint32_t index) const;
    std::size_t deviceTotal() const;
    void setListFails(bool fails);
    void setOpens(std::uint32_t index, bool opens);
    // Takes device `index` off the list as an unplugged adapter would go: a device object
    // still open on it fails every call from now on. Later devices move down one index.
    void unplug(std::uint32_t index);

    FtStatus createDeviceInfoList(std::uint32_t& count) override;
    FtStatus open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) override;
    std::string openFailure(std::uint32_t index) const override;
    std::string name() const override { return "sim"; }
    bool simulated() const override { return true; }

private:
    struct Entry {
        std::shared_ptr<SimZiv> ziv;
        bool opens = true;
        // Shared with the device objects opened on it; false once unplugged.
        std::shared_ptr<std::atomic<bool>> present = std::make_shared<std::atomic<bool>>(true);
    };
    FtStatus refuseOpen(std::uint32_t index, FtStatus status, const char* why);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    bool listFails_ = false;
    std::map<std::uint32_t, std::string> openFailures_;
};

}  // namespace ziv::sim
