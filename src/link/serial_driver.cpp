// Placeholder until the termios backend lands: lists no devices.
#include "link/serial_driver.h"

namespace ziv {
namespace {
class NoSerialPorts final : public FtdiDriver {
public:
    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        count = 0;
        return FtStatus::Ok;
    }
    FtStatus open(std::uint32_t, std::unique_ptr<FtdiDevice>&) override {
        return FtStatus::DeviceNotFound;
    }
    std::string name() const override { return "serial (not built)"; }
};
}  // namespace
std::unique_ptr<FtdiDriver> makeSerialDriver(std::vector<std::string>) {
    return std::make_unique<NoSerialPorts>();
}
}  // namespace ziv
