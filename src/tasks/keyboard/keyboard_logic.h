#pragma once
// The keyboard matrix test window's logic. START SCAN opens the link and hands it to
// ReadThread_keyboard, which scans until STOP or until the ZIV falls silent.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/task_view.h"
#include "core/windows.h"
#include "core/worker.h"
#include "link/identify.h"
#include "tasks/keyboard/keyboard_protocol.h"

namespace ziv {

enum class ScanState { NONE, Keyboard };
enum class HideMode { NONE, START, END };
enum class LinkStatus { OK, ERROR };

// Label_keyb_con's states.
enum class KeyboardStatus { Ready, Idle, NoDevice, WrongFirmware };
struct KeyboardStatusLook {
    KeyboardStatus status;
    const char* text;
    Rgb colour;
};
const KeyboardStatusLook& statusLook(KeyboardStatus status);

namespace keyboard_text {
inline constexpr char kStartScan[] = "START SCAN";
inline constexpr char kStop[] = "STOP";
inline constexpr char kFrameDropped[] =
    "A scan frame longer than 1024 bytes was dropped; scanning goes on.";
}  // namespace keyboard_text

namespace keyboard_button {
inline constexpr ButtonId kExit = "EXIT_KB_TEST";
}

// The window's own controls beside the kit; it has no memo and no gauge, and the link's
// messages of its variant are none. Calls may come from the worker's thread.
class KeyboardWindowView : public virtual TaskView {
public:
    virtual void setStatus(KeyboardStatus status) = 0;                 // Label_keyb_con
    virtual void setShapeColour(int key, Rgb colour) = 0;              // Shape<key>
    virtual void setAllShapesColour(Rgb colour) = 0;                   // all 496 shapes
    virtual void setStartScanCaption(const std::string& caption) = 0;  // START_SCAN
    virtual void setHideEnabled(bool enabled) = 0;                     // CheckBox_HIDE
    virtual void setHideChecked(bool checked) = 0;
    virtual void setBuzzerChecked(bool checked) = 0;     // Buzzer_box
    virtual void showNote(const std::string& text) = 0;  // once per scan, rare faults
};

// What the window and its worker share. The atomics are written by either side; the rest
// belongs to the running worker (workers follow each other, never overlap). STOP and the
// window's end reach the worker through its stop token.
struct KeyboardScanShared {
    std::atomic<ScanState> scanState{ScanState::NONE};
    std::atomic<bool> clearRequest{false};
    std::atomic<HideMode> hideMode{HideMode::NONE};
    // Ticking Hide current counts up; the worker then empties its hidden-pair list.
    std::atomic<std::uint32_t> hideTicks{0};
    std::atomic<bool> buzzerOff{false};

    std::vector<int> hiddenPairs;
    std::uint32_t hiddenPairsTick = 0;
    // The colour each shape shows, by key number; survives from one scan to the next.
    std::array<Rgb, keyboard::kLastKey + 1> shapeColours;

    KeyboardScanShared() { shapeColours.fill(colour::kAqua); }
};

class KeyboardWindowLogic {
public:
    KeyboardWindowLogic(std::shared_ptr<FtdiDriver> driver, KeyboardWindowView& view,
                        WindowNavigator& navigator);
    // Asks a running scan to stop and waits for it: at most one silence bound.
    ~KeyboardWindowLogic();

    void START_SCANClick();
    void EXIT_KB_TESTClick();
    void ClearClick();
    void CheckBox_HIDEClick(bool ticked);
    void Buzzer_boxClick(bool ticked);
    // The stop request alone, for a view that must never start a scan by it (the console).
    void stopScan() { worker_.requestStop(); }

    ScanState scanState() const { return shared_.scanState; }
    HideMode hideMode() const { return shared_.hideMode; }
    void waitForWorker() { worker_.join(); }

private:
    std::shared_ptr<FtdiDriver> driver_;
    KeyboardWindowView& view_;
    WindowNavigator& navigator_;
    ProgrammerLink link_;  // the UI thread's during START SCAN, then the worker's
    KeyboardScanShared shared_;
    WorkerThread worker_;
};

}  // namespace ziv
