// The libftdi backend needs a bridge on the USB bus for almost everything; without one it
// must still list (or refuse to list) cleanly and refuse to open what is not there.

#include "drivers/libftdi_driver.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

TEST(LibftdiDriver, OpeningPastTheListFails) {
    auto driver = makeLibftdiDriver();
    std::uint32_t count = 99;
    const FtStatus listed = driver->createDeviceInfoList(count);
    if (!ftOk(listed)) {
        EXPECT_EQ(count, 0u) << "a failed listing reports no devices";
        count = 0;
    }
    std::unique_ptr<FtdiDevice> device;
    EXPECT_NE(driver->open(count, device), FtStatus::Ok);
    EXPECT_EQ(device, nullptr);
    EXPECT_FALSE(driver->openFailure(count).empty()) << "a refused open says why";
    EXPECT_EQ(driver->name(), "libftdi");
}

}  // namespace
}  // namespace ziv
