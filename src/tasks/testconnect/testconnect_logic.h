#pragma once
// The port and device test window's logic: lists every FTDI device and its identity.

#include <memory>
#include <string>

#include "link/identify.h"

namespace ziv {

class TestingView {
public:
    virtual ~TestingView() = default;
    virtual void addLine(const std::string& line) = 0;  // Test_memo
};

class TestingLogic {
public:
    TestingLogic(std::shared_ptr<FtdiDriver> driver, TestingView& view);
    void BitBtn1Click();

private:
    class MemoMessages;
    std::shared_ptr<FtdiDriver> driver_;
    TestingView& view_;
    ProgrammerLink link_;
};

}  // namespace ziv
