// Placeholder until the libftdi backend lands: lists no devices.
#include "link/libftdi_driver.h"

namespace ziv {
namespace {
class NoUsbDevices final : public FtdiDriver {
public:
    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        count = 0;
        return FtStatus::Ok;
    }
    FtStatus open(std::uint32_t, std::unique_ptr<FtdiDevice>&) override {
        return FtStatus::DeviceNotFound;
    }
    std::string name() const override { return "libftdi (not built)"; }
};
}  // namespace
std::unique_ptr<FtdiDriver> makeLibftdiDriver() {
    return std::make_unique<NoUsbDevices>();
}
}  // namespace ziv
