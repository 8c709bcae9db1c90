/*
 * Runs one keyboard scan session on the worker thread. It sends a scan request, gathers the reply
 * through a FrameCollector under a deadline, paints the reported pairs, then beeps or pauses
 * before requesting again. Between receives it reads the window's clear, hide and buzzer flags,
 * and it checks the stop token only when a frame has completed or been dropped. Silence or an
 * unanswered beep ends the session with "Device not found"; end() then restores the controls and
 * sets scanState to NONE last.
 */
#include "tasks/keyboard/keyboard_worker.h"

#include <algorithm>
#include <thread>

#include "core/colour.h"

namespace ziv {

using namespace keyboard;

void ReadThread_keyboard::Execute() {
    requestScan();
    for (;;) {
        const auto result = receiveSome();
        // Nothing arrived before the deadline, or the link failed; either way the session ends
        // below.
        if (!result) {
            linkStatus_ = LinkStatus::ERROR;
        } else if (*result != FrameCollector::Result::Pending) {
            // A dropped frame is reported only once per session, and then the next scan is
            // requested as usual.
            if (*result == FrameCollector::Result::Dropped && !dropNoted_) {
                view_.showNote(keyboard_text::kFrameDropped);
                dropNoted_ = true;
            }
            if (*result == FrameCollector::Result::Complete && !handleFrame(frame_.frame())) {
                linkStatus_ = LinkStatus::ERROR;
            } else if (stop_.stop_requested()) {
                end(false);
                return;
            } else {
                requestScan();
            }
        }
        if (linkStatus_ == LinkStatus::ERROR) {
            end(true);
            return;
        }
        // exchange consumes the request, so one Clear press clears once.
        if (s_.clearRequest.exchange(false))
            clearShapes();
    }
}

void ReadThread_keyboard::requestScan() {
    frame_.reset();
    link_.sendByte(kScanRequest);
    // One deadline covers the whole reply: a frame whose pieces trickle in must still end within
    // 500 ms of the request.
    deadline_ = Clock::now() + kSilenceBound;
}

std::optional<FrameCollector::Result> ReadThread_keyboard::receiveSome() {
    if (ziv::receiveSome(link_, static_cast<std::uint32_t>(kLinkBufferSize), deadline_) == 0)
        return std::nullopt;
    return frame_.append(link_.received());
}

bool ReadThread_keyboard::handleFrame(std::span<const std::uint8_t> frame) {
    // A frame that is only the end mark counts as success, with no beep and no pause.
    if (frame.size() <= 1)
        return true;  // only the end mark: nothing connected
    keyShown_ = false;
    for (const LinePair& pair : decodeScanFrame(frame)) showPair(pair);
    HideMode recording = HideMode::START;
    // Recording lasts exactly one frame: START becomes END once this frame's pairs are hidden,
    // while NONE and END stay as they are.
    s_.hideMode.compare_exchange_strong(recording, HideMode::END);
    if (!keyShown_)
        return true;
    // Without the beep's round trip the scans would follow each other with no pause, so this sleep
    // paces them.
    if (s_.buzzerOff) {
        std::this_thread::sleep_for(kBuzzerOffPause);
        return true;
    }
    return beep();
}

bool ReadThread_keyboard::beep() {
    // Any answer within the silence bound counts as acknowledged.
    return sendAndAwaitByte(link_, kBeep, kSilenceBound).has_value();
}

void ReadThread_keyboard::showPair(LinePair pair) {
    if (!hasShape(pair))
        return;
    const int key = keyNumber(pair);
    // The mode first: a tick seen here has already counted up hideTicks.
    const HideMode mode = s_.hideMode;
    const std::uint32_t ticks = s_.hideTicks;
    // A new tick from the window empties the list before this pair is recorded.
    if (ticks != s_.hiddenPairsTick) {
        s_.hiddenPairs.clear();
        s_.hiddenPairsTick = ticks;
    }
    auto& hidden = s_.hiddenPairs;
    switch (mode) {
        case HideMode::START:
            // At most 1000 keys are remembered; a pair beyond that still turns black but is not
            // kept hidden afterwards.
            if (hidden.size() < kHiddenCapacity)
                hidden.push_back(key);
            paint(key, colour::kBlack);
            keyShown_ = true;
            return;
        case HideMode::END:
            // A hidden pair is neither painted nor counted as shown, so it alone triggers no beep.
            if (std::find(hidden.begin(), hidden.end(), key) != hidden.end())
                return;
            break;
        case HideMode::NONE:
            break;
    }
    // Each report toggles the shape: red becomes yellow, and any other colour, aqua and black
    // included, becomes red.
    paint(key, s_.shapeColours[key] == colour::kRed ? colour::kYellow : colour::kRed);
    keyShown_ = true;
}

void ReadThread_keyboard::paint(int key, Rgb colour) {
    s_.shapeColours[key] = colour;
    view_.setShapeColour(key, colour);
}

void ReadThread_keyboard::clearShapes() {
    s_.shapeColours.fill(colour::kAqua);
    view_.setAllShapesColour(colour::kAqua);
}

void ReadThread_keyboard::end(bool failed) {
    // Closing the link first makes sure it is shut before the window may reopen it.
    link_.close();
    s_.buzzerOff = false;
    view_.setBuzzerChecked(false);
    s_.hideMode = HideMode::NONE;
    view_.setHideChecked(false);
    view_.setHideEnabled(false);
    // A failure leaves "Device not found"; only a requested stop returns to "Press start scan".
    if (failed)
        view_.setStatus(KeyboardStatus::NoDevice);
    view_.setButtonEnabled(keyboard_button::kExit, true);
    view_.setStartScanCaption(keyboard_text::kStartScan);
    if (!failed)
        view_.setStatus(KeyboardStatus::Idle);
    // Last: from here on the window may open the link for the next scan.
    s_.scanState = ScanState::NONE;
}

}  // namespace ziv
