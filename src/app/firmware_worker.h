#pragma once
// ReadThread_UPD: makes sure the ZIV runs the firmware the chosen task needs.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "app/bootloader_upload.h"
#include "app/start_log.h"
#include "app/update_logic.h"
#include "app/version3_update.h"
#include "core/windows.h"
#include "link/programmer_link.h"

namespace ziv {

// The main window's timers as the worker arms them.
class MainWindowTimers {
public:
    virtual ~MainWindowTimers() = default;
    virtual void setTimer5SecEnabled(bool enabled) = 0;  // Timer_5SEC, 5000 ms
    virtual void setTimerRunEnabled(bool enabled) = 0;   // Timer_RUN, 300 ms
};

struct FirmwareWorkerContext {
    ProgrammerLink& link;
    UpdateWindowView& update;
    WindowNavigator& navigator;
    MainWindowTimers& timers;
    // Reads MAIN_SELECTOR's caption at the moment it is needed.
    std::function<std::string()> selectedCaption;
    std::atomic<bool>& UpdateFiveSecondsElapsed;
    const StartLog& startLog;
    // The folder that holds the program's executable (firmware images live there).
    std::filesystem::path programFolder;
    // Set when the owning window goes away; long waits give up early.
    const std::atomic<bool>& stopRequested;
    BootloaderBounds bootloaderBounds{};
    Version3Bounds version3Bounds{};
};

namespace update_text {
inline constexpr char kCurrentVersion[] = "Current version of FW -> ";
inline constexpr char kUserSelect[] = "User select -> ";
}  // namespace update_text

class ReadThread_UPD {
public:
    explicit ReadThread_UPD(FirmwareWorkerContext context) : c_(std::move(context)) {}
    // The thread body; always ends with the link closed.
    void Execute();

    // Loads the task's image and sends it to the woken bootloader; returns the outcome text.
    std::string uploadHexImage(const std::string& caption);

private:
    void runVersion3Update();
    void ready();
    void failed();
    void reportOutcome(const std::string& outcome);

    FirmwareWorkerContext c_;
};

}  // namespace ziv
