#pragma once
// The main link's driver as Start uses it: every call goes through to the real driver, and
// the system's reason for the first open it refused is kept. The main window's logged open
// asks the driver directly, so this is where its refusals can be heard.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "link/ftdi_driver.h"

namespace ziv {

class OpenRefusals final : public FtdiDriver {
public:
    explicit OpenRefusals(FtdiDriver& driver) : driver_(driver) {}

    // Listens afresh: refusals heard before are forgotten.
    void forget();
    // Why the first open since forget() was refused ("/dev/ttyUSB0: busy …"); empty when
    // none was.
    std::string first() const;

    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        return driver_.createDeviceInfoList(count);
    }
    FtStatus open(std::uint32_t index, std::unique_ptr<FtdiDevice>& device) override;
    std::string openFailure(std::uint32_t index) const override {
        return driver_.openFailure(index);
    }
    std::string name() const override { return driver_.name(); }
    bool simulated() const override { return driver_.simulated(); }

private:
    FtdiDriver& driver_;
    // Start listens on the user-interface thread, the version-3 update opens on its worker.
    mutable std::mutex mutex_;
    std::string first_;
};

}  // namespace ziv
