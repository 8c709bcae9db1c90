#pragma once
// ReadThread_keyboard: requests scans without pause, paints the reported pairs, beeps.

#include <chrono>
#include <optional>
#include <stop_token>

#include "core/colour.h"
#include "tasks/keyboard/keyboard_logic.h"

namespace ziv {

class ReadThread_keyboard {
public:
    ReadThread_keyboard(ProgrammerLink& link, KeyboardScanShared& shared, KeyboardWindowView& view,
                        std::stop_token stop)
        : link_(link), s_(shared), view_(view), stop_(std::move(stop)) {}
    // The thread body; ends with the link closed and the scan state "NONE".
    void Execute();

private:
    using Clock = std::chrono::steady_clock;

    void requestScan();
    // What arrived before the deadline; nothing when the link failed or the ZIV is silent.
    std::optional<keyboard::FrameCollector::Result> receiveSome();
    // False when the beep went unanswered.
    bool handleFrame(std::span<const std::uint8_t> frame);
    bool beep();
    void showPair(keyboard::LinePair pair);
    void paint(int key, Rgb colour);
    void clearShapes();
    void end(bool failed);

    ProgrammerLink& link_;
    KeyboardScanShared& s_;
    KeyboardWindowView& view_;
    // STOP or the window's end: the scan ends after the frame in hand.
    std::stop_token stop_;
    keyboard::FrameCollector frame_;
    Clock::time_point deadline_{};
    LinkStatus linkStatus_ = LinkStatus::OK;
    bool keyShown_ = true;
    bool dropNoted_ = false;
};

}  // namespace ziv
