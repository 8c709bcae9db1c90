#pragma once
// The main window's logic: the task selector, Start, and the two timers.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/firmware_worker.h"
#include "app/open_refusals.h"
#include "app/start_log.h"
#include "app/update_logic.h"
#include "core/windows.h"
#include "core/worker.h"
#include "link/programmer_link.h"

namespace ziv {

namespace main_text {
inline constexpr char kNotConnected[] = "ZIV not connected to the USB port!";
inline constexpr char kVersion3Refused[] =
    "Sorry. \nFor ZIV version 3 please use programm version 5.XX or higher!";
inline constexpr char kWorkerStart[] = "ReadThread_UPD start ... ";
inline constexpr char kUserSelect[] = "User select -> ";
inline constexpr char kGoToApplication[] = "Go to application. End.";
}  // namespace main_text

class MainWindowView : public MainWindowTimers {
public:
    virtual void showErrorBox(const std::string& text) = 0;
    virtual void showInformationBox(const std::string& text) = 0;
};

struct MainWindowDeps {
    std::shared_ptr<FtdiDriver> driver;
    MainWindowView& view;
    UpdateWindowView& update;
    WindowNavigator& navigator;
    StartLog startLog;
    std::filesystem::path programFolder;
};

class MainWindowLogic {
public:
    explicit MainWindowLogic(MainWindowDeps deps);
    ~MainWindowLogic();

    // MAIN_SELECTOR's selection (item 0 at start).
    void setSelectorIndex(int index);
    int selectorIndex() const;
    std::string selectedCaption() const;
    // Selects the item with this exact caption; false when there is none.
    bool selectCaption(const std::string& caption);

    void MAIN_CONNECTClick();
    void Timer_5SECTimer();
    void Timer_RUNTimer();

    bool workerRunning() const { return worker_.running(); }
    void waitForWorker() { worker_.join(); }
    const ProgrammerLink& link() const { return link_; }
    bool updateFiveSecondsElapsed() const { return UpdateFiveSecondsElapsed; }
    // How the last firmware check ended; meaningful once the worker has been joined.
    FirmwareCheck lastFirmwareCheck() const { return lastCheck_; }
    // The update window's EXIT, which the worker may hand a cancel while it waits.
    const std::shared_ptr<UpdateExit>& updateExit() const { return updateExit_; }

private:
    // Why no device answered Start's open, in the system's words; empty when one answered.
    std::string startOpenReason() const;

    MainWindowDeps d_;
    OpenRefusals refusals_;
    ProgrammerLink link_;
    mutable std::mutex selectorMutex_;
    int selectorIndex_ = 0;
    std::atomic<bool> UpdateFiveSecondsElapsed{false};
    std::atomic<FirmwareCheck> lastCheck_{FirmwareCheck::Failed};
    std::shared_ptr<UpdateExit> updateExit_ = std::make_shared<UpdateExit>();
    WorkerThread worker_;
};

}  // namespace ziv
