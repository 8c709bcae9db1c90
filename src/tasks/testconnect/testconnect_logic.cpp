#include "tasks/testconnect/testconnect_logic.h"

namespace ziv {

namespace {
// The identity answer is the largest read the test makes.
constexpr std::size_t kTestBufferSize = 64;
}  // namespace

TestingLogic::TestingLogic(std::shared_ptr<FtdiDriver> driver, TaskView& view)
    : driver_(std::move(driver)), view_(view), link_(*driver_, kTestBufferSize) {}

void TestingLogic::BitBtn1Click() {
    runPortTest(link_, view_);
}

}  // namespace ziv
