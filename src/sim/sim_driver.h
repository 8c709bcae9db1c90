#pragma once
// The FtdiDriver backend over simulated devices: a device list that may be empty, fail to
// be listed, hold several devices or one that will not open.

#include <memory>
#include <mutex>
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

    FtStatus createDeviceInfoList(std::uint32_t& count) override;
    FtStatus open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) override;
    std::string name() const override { return "sim"; }

private:
    struct Entry {
        std::shared_ptr<SimZiv> ziv;
        bool opens = true;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    bool listFails_ = false;
};

}  // namespace ziv::sim
