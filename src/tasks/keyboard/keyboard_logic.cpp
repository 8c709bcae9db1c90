/*
 * Drives the keyboard matrix test window's buttons. START SCAN identifies the programmer on the UI
 * thread and then hands the link to a worker thread that runs ReadThread_keyboard. Pressing it
 * again while a scan runs only asks that worker to stop. Window and worker share one
 * KeyboardScanShared, and the worker sets scanState back to NONE as its last step, which EXIT
 * waits for. Clear, Hide current and Buzzer off only set flags in that block, and the worker reads
 * them between frames.
 */
#include "tasks/keyboard/keyboard_logic.h"

#include "core/colour.h"
#include "tasks/keyboard/keyboard_worker.h"

namespace ziv {

namespace {

// clang-format off
constexpr KeyboardStatusLook kStatusLooks[] = {
    {KeyboardStatus::Ready,         "Ready to work",    colour::kGreen},
    {KeyboardStatus::Idle,          "Press start scan", colour::kRed},
    {KeyboardStatus::NoDevice,      "Device not found", colour::kRed},
    {KeyboardStatus::WrongFirmware, "Please update FW", colour::kRed},
};
// clang-format on

}  // namespace

// A linear search over the four looks; a status with no entry falls back to the first look, "Ready
// to work" in green.
const KeyboardStatusLook& statusLook(KeyboardStatus status) {
    for (const auto& look : kStatusLooks)
        if (look.status == status)
            return look;
    return kStatusLooks[0];
}

KeyboardWindowLogic::KeyboardWindowLogic(std::shared_ptr<FtdiDriver> driver,
                                         KeyboardWindowView& view, WindowNavigator& navigator)
    : driver_(std::move(driver)),
      view_(view),
      navigator_(navigator),
      link_(*driver_, keyboard::kLinkBufferSize) {
    // The label starts as "Press start scan" before any scan has run.
    view_.setStatus(KeyboardStatus::Idle);
}

KeyboardWindowLogic::~KeyboardWindowLogic() {
    // The worker uses link_, shared_ and view_, so it must be stopped and joined before any of
    // them goes away.
    worker_.stopAndJoin();
}

void KeyboardWindowLogic::START_SCANClick() {
    // The same button acts as STOP: the worker finishes the frame in hand, then resets the state
    // and the controls itself.
    if (shared_.scanState == ScanState::Keyboard) {
        worker_.requestStop();
        return;
    }
    view_.setStatus(KeyboardStatus::Idle);
    // Set before identification so that EXIT is refused while the link is being opened on this
    // thread.
    shared_.scanState = ScanState::Keyboard;
    // A new scan never starts by recording hidden pairs.
    shared_.hideMode = HideMode::NONE;
    // The previous worker set "NONE" as its last step; let its body return.
    worker_.join();
    // The keyboard variant writes no memo lines; the status label tells the result.
    switch (identifyProgrammer(link_, LinkVariant::Keyboard, view_)) {
        case IdentifyResult::Ready:
            view_.setStatus(KeyboardStatus::Ready);
            break;
        // No worker will run, so the state goes back to NONE here, or EXIT and START SCAN would
        // stay blocked.
        case IdentifyResult::NotFound:
            view_.setStatus(KeyboardStatus::NoDevice);
            shared_.scanState = ScanState::NONE;
            return;
        case IdentifyResult::WrongFirmware:
            view_.setStatus(KeyboardStatus::WrongFirmware);
            shared_.scanState = ScanState::NONE;
            return;
    }
    // EXIT stays disabled for the whole scan; the worker's end() enables it again.
    view_.setButtonEnabled(keyboard_button::kExit, false);
    view_.setStartScanCaption(keyboard_text::kStop);
    view_.setHideEnabled(true);
    // The lambda captures this, so the logic must outlive the worker; the destructor's stopAndJoin
    // ensures that.
    worker_.start([this](std::stop_token stop) {
        ReadThread_keyboard(link_, shared_, view_, stop).Execute();
    });
}

void KeyboardWindowLogic::EXIT_KB_TESTClick() {
    if (shared_.scanState != ScanState::NONE)
        return;
    navigator_.showWindow(WindowId::Main);
    navigator_.hideWindow(WindowId::KeyboardTest);
}

void KeyboardWindowLogic::ClearClick() {
    // The worker clears all shapes to aqua after its next receive and resets the flag, so repeated
    // presses before then count once.
    shared_.clearRequest = true;
}

void KeyboardWindowLogic::CheckBox_HIDEClick(bool ticked) {
    if (ticked) {
        // The tick is counted before the mode is set; the worker reads the mode first, so a START
        // it sees always comes with the new tick, which empties the old hidden list. The next
        // frame's pairs turn black and are remembered, and after that frame the worker turns START
        // into END.
        shared_.hideTicks.fetch_add(1);
        shared_.hideMode = HideMode::START;
    } else {
        // With the mode NONE, the hidden pairs are painted red or yellow again when they are
        // reported.
        shared_.hideMode = HideMode::NONE;
    }
}

void KeyboardWindowLogic::Buzzer_boxClick(bool ticked) {
    // When set, the worker pauses 100 ms after a frame with keys instead of sending the beep.
    shared_.buzzerOff = ticked;
}

}  // namespace ziv
