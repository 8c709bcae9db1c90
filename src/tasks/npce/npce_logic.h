#pragma once
// The NPCE window's logic: the ZENTAB box, READ, WRITE and EXIT.

#include <atomic>
#include <memory>
#include <string>

#include "core/task_view.h"
#include "core/windows.h"
#include "core/worker.h"
#include "link/identify.h"
#include "tasks/npce/npce_worker.h"

namespace ziv {

namespace npce_text {
inline constexpr char kSaveCancelled[] = "Write to file is interrupted.";
inline constexpr char kOpenCancelled[] = "Write operation is interrupted.";
inline constexpr char kCreateFailed[] = "Ошибка создания файла.";
inline constexpr char kOpenFailed[] = "Ошибка открытия файла.";
inline constexpr char kSaveTheFile[] = "Save the file: ";
inline constexpr char kReading[] = "Reading ...";
inline constexpr char kWriteFile[] = "Write to NPCE file:";
inline constexpr char kErase[] = "Erase ...";
inline constexpr char kExtBoardCaption[] = "Set if use ZENTAB";
// The wiring prompts, by the orientation of the last detection of the board.
inline constexpr char kConnectLine[] = " Please connect";
inline constexpr char kLeads12[] = " B7 C18 D10 E8 ";
inline constexpr char kLeads3132[] = " B26 C15 D23 E25 ";
inline constexpr char kTryAgainLine[] = " and try again!";
}  // namespace npce_text

// SaveDialog_NPCE and OpenDialog_NPCE.
inline constexpr FileDialogSpec kNpceSaveDialog{
    "SaveDialog_NPCE", "Save file", "BIN file NPCE (*.bin)|*.bin", ".bin", "NPCE_", true};
inline constexpr FileDialogSpec kNpceOpenDialog{
    "OpenDialog_NPCE", "Read file", "BIN file NPCE (*.bin)|*.bin|other|*.*", "", "", false};

// The three lines of the wiring prompt for an orientation.
std::string npceWiringPrompt(bool orientation12);

struct NpceWindowDeps {
    std::shared_ptr<FtdiDriver> driver;
    TaskView& view;
    WindowNavigator& navigator;
    npce::WaitBounds bounds = npce::kWaitBounds;
};

class NpceWindowLogic {
public:
    explicit NpceWindowLogic(NpceWindowDeps deps);
    ~NpceWindowLogic();
    NpceWindowLogic(const NpceWindowLogic&) = delete;
    NpceWindowLogic& operator=(const NpceWindowLogic&) = delete;

    void NPCE_READClick();
    void NPCE_WRITEClick();
    void EXIT_NPCEClick();
    // "Set if use ZENTAB".
    void CheckBox_EXTBOARDClick(bool checked) { externalBoard_ = checked; }

    // The connection check on its own, as READ and WRITE begin (the console's "check").
    bool checkConnection();

    NpceState state() const { return state_.load(); }
    bool externalBoard() const { return externalBoard_; }
    bool zentabOrientation12() const { return zentabOrientation12_; }
    // Whether the last operation ended with the success signal; valid once waitForWorker
    // returned.
    bool lastPassSucceeded() const { return pass_.succeeded; }
    // For views without an event loop: waits until the running operation has finished.
    void waitForWorker() { worker_.join(); }

private:
    // Identify and check; on a failed check the wiring prompt (when the board is in use),
    // the finish command and the link closed. True with the link open and checked.
    bool openAndCheck(bool promptAsError);
    void finishAndClose();
    void beginPass(NpceState state);

    NpceWindowDeps d_;
    TaskView& view_;
    ProgrammerLink link_;
    std::atomic<NpceState> state_{NpceState::NONE};
    NpcePassData pass_;
    bool externalBoard_ = false;
    bool zentabOrientation12_ = false;
    WorkerThread worker_;
};

}  // namespace ziv
