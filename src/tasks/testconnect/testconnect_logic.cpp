#include "tasks/testconnect/testconnect_logic.h"

namespace ziv {

namespace {
// The identity answer is the largest read the test makes.
constexpr std::size_t kTestBufferSize = 64;
}  // namespace

class TestingLogic::MemoMessages final : public LinkMessages {
public:
    explicit MemoMessages(TestingView& view) : view_(view) {}
    void addLine(const std::string& line) override { view_.addLine(line); }

private:
    TestingView& view_;
};

TestingLogic::TestingLogic(std::shared_ptr<FtdiDriver> driver, TestingView& view)
    : driver_(std::move(driver)), view_(view), link_(*driver_, kTestBufferSize) {}

void TestingLogic::BitBtn1Click() {
    MemoMessages messages(view_);
    runPortTest(link_, messages);
}

}  // namespace ziv
