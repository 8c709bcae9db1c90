#pragma once
// The Nuvoton JTAG window's logic: Send settings, Check connect (ID and vector file), READ,
// WRITE, EXIT and the message timer, step by step.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "core/task_view.h"
#include "core/windows.h"
#include "core/worker.h"
#include "tasks/nuvoton_jtag_form/nuv_protocol.h"
#include "tasks/nuvoton_jtag_form/nuv_worker.h"

namespace ziv {

namespace nuv_text {
inline constexpr char kVersionFw[] = "Version FW -> ";
inline constexpr char kInstalled[] = "Communication with programmer installed.";
inline constexpr char kUserSelected[] = "User selected ";
inline constexpr char kConnectLeads[] = "Please connect GND and: ";
inline constexpr char kSettingsSent[] = "Settings for NUVOTON send.";
inline constexpr char kPowerOn[] =
    " Now \n Please connect the power supply to the motherboard, \n then click *Check connect "
    "to Nuvoton* !";
inline constexpr char kReadId[] = "Read NUVOTON ID ";
inline constexpr char kWrongId[] = "Wrong ID. Break.";
inline constexpr char kWrongIdReasons[] =
    "Possible reasons \n 1 No power is connected to the motherboard \n 2 No power on a chip EC "
    "\n 3 Defective chip EC \n 4 Invalid defined first contact";
inline constexpr char kDefaultVectors[] = " *** Default file -> NUVOTON.vss";
inline constexpr char kVectorOpenFailed[] = "Break! Open file (.vss) error or not found!";
inline constexpr char kSaveCancelled[] = "Write to file is interrupted. All stop.";
inline constexpr char kOpenCancelled[] = "Read to file is interrupted. All stop.";
inline constexpr char kCreateFailed[] = "Error create file!";
inline constexpr char kOpenFailed[] = "Error open file!";
inline constexpr char kSaveTo[] = "Data from NUVOTON save to file: ";
inline constexpr char kWriteFrom[] = "Write from file: ";
inline constexpr char kProtocolError[] =
    " ERASE or WRITE protocol error! \n Lost communication with a chip EC \n Please disconnect "
    "the power supply from the motherboard!";
// The same for a read, which erases and writes nothing.
inline constexpr char kReadProtocolError[] =
    " READ protocol error! \n Lost communication with a chip EC \n Please disconnect "
    "the power supply from the motherboard!";
inline constexpr char kPowerOff[] = "Please disconnect the power supply from the motherboard!";
}  // namespace nuv_text

inline constexpr FileDialogSpec kNuvSaveDialog{
    "SaveDialog_NUV_JTAG", "Save file", "BIN file NPCE (*.bin)|*.bin", ".bin", "", true};
inline constexpr FileDialogSpec kNuvOpenDialog{
    "OpenDialog_NUV_JTAG", "Open file", "BIN file NPCE (*.bin)|*.bin|other|*.*", "", "", false};

// The window's own controls beside the kit's.
class NuvFormView : public virtual TaskView {
public:
    // Timer_MSG_ER (100 ms, one shot); a view without an event loop leaves the call of
    // Timer_MSG_ERTimer to its owner.
    virtual void setMessageTimerEnabled(bool) {}
    virtual void clearCounterText() {}  // StaticText_in_counter
};

struct NuvWindowDeps {
    std::shared_ptr<FtdiDriver> driver;
    NuvFormView& view;
    WindowNavigator& navigator;
    // Where the default vector file lies: the program's folder.
    std::filesystem::path vectorFolder;
    nuv::WaitBounds bounds = nuv::kWaitBounds;
};

class NuvJtagWindowLogic final : private NuvWindowSide {
public:
    explicit NuvJtagWindowLogic(NuvWindowDeps deps);
    ~NuvJtagWindowLogic() override;
    NuvJtagWindowLogic(const NuvJtagWindowLogic&) = delete;
    NuvJtagWindowLogic& operator=(const NuvJtagWindowLogic&) = delete;

    void BitBtn_SETTINGSClick();
    void CheckBox1Click(bool checked);
    void BitBtn_CONNECTClick();
    void BitBtn_NUV_JTAG_RDClick();
    void BitBtn_NUV_JTAG_WRClick();
    void BitBtn_EXIT_NUVClick();
    void Timer_MSG_ERTimer();
    void nuvResetWindow();

    NuvState state() const { return state_.load(); }
    NuvResult result() const { return result_.load(); }
    bool enabled(ButtonId button) const;
    // The timer was started and has not fired yet.
    bool messageTimerPending() const { return timerPending_.load(); }
    const nuv::PinImage& pinImage() const { return pins_; }
    // For views without an event loop: waits until the running phase has returned (also the
    // link's closing that the message timer leaves to a worker).
    void waitForWorker() { worker_.join(); }

private:
    // NuvWindowSide, from the worker's thread as well.
    void setButton(ButtonId button, bool enabled) override;
    void resetButtons() override;
    void startMessageTimer() override;

    bool openLink();
    bool sendCpldSettings();
    // After a failed check: the target's lines back, the error signal, the window reset.
    void breakCheck();
    void startPhase(NuvState state);

    NuvWindowDeps d_;
    NuvFormView& view_;
    ProgrammerLink link_;
    std::atomic<NuvState> state_{NuvState::NONE};
    std::atomic<NuvResult> result_{NuvResult::None};
    std::atomic<bool> timerPending_{false};
    std::atomic<bool> settingsOn_{true}, connectOn_{false}, readOn_{false}, writeOn_{false};
    bool pin1ToPin1_ = true;
    std::filesystem::path vectorFile_;
    nuv::PinImage pins_;
    NuvPassData pass_;
    WorkerThread worker_;
};

}  // namespace ziv
