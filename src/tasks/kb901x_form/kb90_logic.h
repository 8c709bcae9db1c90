#pragma once
// The KB90xx window's logic: the wiring controls, READ, WRITE and EXIT.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/colour.h"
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

// Yellow asks for a choice; the button-face grey shows it is made.
enum class SelectorColour { Yellow, ButtonFace };

class Kb90FormView : public Kb90WindowView {
public:
    // SaveDialog_KB90 and OpenDialog_KB90: the chosen file, nothing when cancelled.
    virtual std::optional<std::filesystem::path> askSaveFile() = 0;
    virtual std::optional<std::filesystem::path> askOpenFile() = 0;
    virtual void showErrorBox(const std::string& text) = 0;
    virtual void showInformationBox(const std::string& text) = 0;

    // ComboBox_KB901X: its entries; the selection goes back to none (the prompt).
    virtual void setBoardItems(const std::vector<std::string>& items) = 0;
    // Clears the selection and shows the prompt text instead.
    virtual void showBoardPrompt(const std::string& text) = 0;
    virtual void showCablePrompt(const std::string& text) = 0;  // ComboBox_KB901X_FFC
    virtual void setBoardSelectorColour(SelectorColour colour) = 0;
    virtual void setCableSelectorColour(SelectorColour colour) = 0;
    virtual void setBoardSelectorEnabled(bool enabled) = 0;
    virtual void setCableSelectorEnabled(bool enabled) = 0;
    virtual void setPin1BoxEnabled(bool enabled) = 0;         // CheckBox_KB901X
    virtual void setWiringText(const std::string& text) = 0;  // Label_result
    virtual void setWiringLabelEnabled(bool enabled) = 0;
};

// The window without a screen (the console tool, the benchmark): the file dialogs answer
// with `file` and the controls are not drawn.
class Kb90HeadlessView : public Kb90FormView, public WindowNavigator {
public:
    std::optional<std::filesystem::path> file;

    void clearMemo() override {}
    void setGaugeColour(Rgb) override {}
    void setGaugeProgress(std::int64_t) override {}
    void setReadEnabled(bool) override {}
    void setWriteEnabled(bool) override {}
    void setExitEnabled(bool) override {}
    std::optional<std::filesystem::path> askSaveFile() override { return file; }
    std::optional<std::filesystem::path> askOpenFile() override { return file; }
    void showInformationBox(const std::string&) override {}
    void setBoardItems(const std::vector<std::string>&) override {}
    void showBoardPrompt(const std::string&) override {}
    void showCablePrompt(const std::string&) override {}
    void setBoardSelectorColour(SelectorColour) override {}
    void setCableSelectorColour(SelectorColour) override {}
    void setBoardSelectorEnabled(bool) override {}
    void setCableSelectorEnabled(bool) override {}
    void setPin1BoxEnabled(bool) override {}
    void setWiringText(const std::string&) override {}
    void setWiringLabelEnabled(bool) override {}
    void showWindow(WindowId) override {}
    void hideWindow(WindowId) override {}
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
    class MemoMessages;

    void loadDatabase();
    void selectExternalBoard();
    void applyWiring();
    bool openAndCheck();
    void signal(std::uint8_t signalByte);
    void beginPass(Kb90State state);

    Kb90WindowDeps d_;
    Kb90FormView& view_;
    std::unique_ptr<MemoMessages> memo_;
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
