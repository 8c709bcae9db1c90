#pragma once
// The KB90xx window's logic: the wiring controls, READ, WRITE and EXIT.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/task_view.h"
#include "core/windows.h"
#include "core/worker.h"
#include "link/identify.h"
#include "tasks/kb901x_form/kb90_wiring.h"
#include "tasks/kb901x_form/kb90_worker.h"

namespace ziv {

namespace kb90_text {
inline constexpr char kSaveCancelled[] = "Write to file is interrupted.";
inline constexpr char kOpenCancelled[] = "Write operation is interrupted.";
inline constexpr char kCreateFailed[] = "Ошибка создания файла.";
inline constexpr char kOpenFailed[] = "Error open file!";
inline constexpr char kSaveTheFile[] = "Save the file: ";
inline constexpr char kReading[] = "Reading KB90XX ...";
inline constexpr char kWriteInFile[] = "Write in KB90XX file:";
inline constexpr char kWriting[] = "There is a writing KB90XX...";
}  // namespace kb90_text

// SaveDialog_KB90 and OpenDialog_KB90.
inline constexpr FileDialogSpec kSaveDialog{
    "SaveDialog_KB90", "Save file", "BIN file KB90XX (*.bin)|*.bin", ".bin", "Noname", true};
inline constexpr FileDialogSpec kOpenDialog{
    "OpenDialog_KB90", "Read file", "BIN file KB90XX (*.bin)|*.bin|other (*.*)|*.*", "", "", false};

// Yellow asks for a choice; the button-face grey shows it is made.
enum class SelectorColour { Yellow, ButtonFace };

// The KB90xx window's own controls, beside the kit's memo, gauge, buttons and dialogs. A
// view without them (the console) ignores them.
class Kb90FormView : public virtual TaskView {
public:
    // ComboBox_KB901X: its entries; the selection goes back to none (the prompt).
    virtual void setBoardItems(const std::vector<std::string>&) {}
    // Clears the selection and shows the prompt text instead.
    virtual void showBoardPrompt(const std::string&) {}
    virtual void showCablePrompt(const std::string&) {}  // ComboBox_KB901X_FFC
    virtual void setBoardSelectorColour(SelectorColour) {}
    virtual void setCableSelectorColour(SelectorColour) {}
    virtual void setBoardSelectorEnabled(bool) {}
    virtual void setCableSelectorEnabled(bool) {}
    virtual void setPin1BoxEnabled(bool) {}            // CheckBox_KB901X
    virtual void setWiringText(const std::string&) {}  // Label_result
    virtual void setWiringLabelEnabled(bool) {}
};

struct Kb90WindowDeps {
    std::shared_ptr<FtdiDriver> driver;
    Kb90FormView& view;
    WindowNavigator& navigator;
    // Read once, at construction; a bare name lies in the working directory.
    std::filesystem::path database = kEneDatabaseName;
    kb90::WaitBounds bounds = kb90::kWaitBounds;
};

class Kb90WindowLogic {
public:
    // Loads the wiring database into the view's controls.
    explicit Kb90WindowLogic(Kb90WindowDeps deps);
    ~Kb90WindowLogic();
    Kb90WindowLogic(const Kb90WindowLogic&) = delete;
    Kb90WindowLogic& operator=(const Kb90WindowLogic&) = delete;

    void KB901X_READClick();
    void KB901X_WRITEClick();
    void EXIT_KB901XClick();
    // Entry 0 is the ZENTAB board, 1 and up the database entries.
    void ComboBox_KB901XSelect(int index);
    // An index into kFfcCables.
    void ComboBox_KB901X_FFCSelect(int index);
    void CheckBox_KB901XClick(bool checked);

    // The connection check on its own, as READ and WRITE begin (the console's "check").
    bool checkConnection();

    Kb90State state() const { return state_.load(); }
    // Whether the last pass ended with the success signal; valid once waitForWorker returned.
    bool lastPassSucceeded() const { return pass_.succeeded; }
    bool externalBoardSelected() const { return selectedBoard_ == 0; }
    bool zentabOrientation12() const { return zentabOrientation12_; }
    // The last choice of the ZENTAB board found it and told the ZIV its orientation.
    bool zentabDetected() const { return zentabDetected_; }
    // The selector's entries: the ZENTAB board first, then the database.
    const std::vector<std::string>& boardEntries() const { return boardEntries_; }
    // For views without an event loop: waits until the running pass has finished.
    void waitForWorker() { worker_.join(); }

private:
    void loadDatabase();
    void selectExternalBoard();
    void applyWiring();
    bool openAndCheck();
    void signal(std::uint8_t signalByte);
    void beginPass(Kb90State state);
    // The selectors as they are at creation: usable only with a database loaded.
    void resetSelectors();

    Kb90WindowDeps d_;
    Kb90FormView& view_;
    ProgrammerLink link_;
    std::atomic<Kb90State> state_{Kb90State::NONE};
    Kb90PassData pass_;
    std::vector<std::string> boardEntries_;
    int selectedBoard_ = -1;
    int selectedCable_ = -1;
    bool pin1ToPin1_ = true;
    bool zentabOrientation12_ = false;
    bool zentabDetected_ = false;
    WorkerThread worker_;
};

}  // namespace ziv
