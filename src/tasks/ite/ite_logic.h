#pragma once
// TITE_FORM's logic: the motherboard list and its correction, Apply settings, Check
// connection, READ, WRITE, EXIT and the language switch; the long work goes to
// ReadThread_ITE.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/windows.h"
#include "core/worker.h"
#include "tasks/ite/ite_worker.h"

namespace ziv::ite {

inline constexpr FileDialogSpec kSaveDialog{
    "ITE_SaveDialog", "Save data to a file", "BIN file (*.bin)|*.bin", ".bin", "ITE_", true};
inline constexpr FileDialogSpec kOpenDialog{
    "ITE_OpenDialog", "Read data from a file", "BIN file  (*.bin)|*.bin|Другие|*.*", "", "", false};

// The logs' first lines.
const std::vector<std::string>& russianInstructions();
const std::vector<std::string>& englishInstructions();

struct IteWindowDeps {
    std::shared_ptr<FtdiDriver> driver;
    IteFormView& view;
    WindowNavigator& navigator;
    std::filesystem::path database = kIteDatabaseName;
    WaitBounds bounds = kWaitBounds;
    Pauses pauses = {};
};

class IteWindowLogic {
public:
    // FormCreate: the buttons off, the list loaded.
    explicit IteWindowLogic(IteWindowDeps deps);
    ~IteWindowLogic();
    IteWindowLogic(const IteWindowLogic&) = delete;
    IteWindowLogic& operator=(const IteWindowLogic&) = delete;

    void ITE_ComboBox_MB_SWITCHSelect(int index);
    void ITE_CheckBoxClick();
    void ITE_SETUP_BitBtnClick();
    void ITE_CHECK_CON_BitBtnClick();
    void ITE_READ_BitBtnClick();
    void ITE_WRITE_BitBtnClick();
    void ITE_EXIT_BitBtnClick();
    void CheckBox_BL_SECClick(bool ticked) { blockErase_ = ticked; }

    IteMode mode() const { return shared_.ITE_Mode.load(); }
    const std::vector<std::string>& items() const { return items_; }
    // The database was read: the list holds its entries, not the "not found" line.
    bool listLoaded() const { return listLoaded_; }
    // Valid while no worker runs.
    const Settings& settings() const { return shared_.settings; }
    std::uint16_t chipId() const { return shared_.ITE_ChipID; }
    bool lastSucceeded() const { return shared_.succeeded; }
    bool settingsSent() const { return settingsSent_; }
    bool mirrorUnapplied() const { return mirrorUnapplied_; }
    // For views without an event loop: waits until the running worker has finished.
    void waitForWorker() { worker_.join(); }

private:
    void loadList();
    void disableForSelection();
    bool selectedExternal() const;
    bool open();
    void start(IteMode mode);
    void releaseMotherboardList();
    void endRefused();
    Link link() { return {link_, d_.bounds}; }

    IteWindowDeps d_;
    IteFormView& view_;
    ProgrammerLink link_;
    IteShared shared_;
    std::vector<std::string> items_;
    int selected_ = 0;
    bool listLoaded_ = false;
    bool blockErase_ = true;
    bool settingsSent_ = false;
    // The box was clicked for the other cable but its correction could not be made: the pin
    // map is not the one the box shows, so Apply must not send it.
    bool mirrorUnapplied_ = false;
    WorkerThread worker_;
};

}  // namespace ziv::ite
