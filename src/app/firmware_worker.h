#pragma once
// ReadThread_UPD: makes sure the ZIV runs the firmware the chosen task needs.

#include <atomic>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/bootloader_upload.h"
#include "app/start_log.h"
#include "app/update_logic.h"
#include "app/version3_update.h"
#include "core/windows.h"
#include "link/identify.h"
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
    // Requested when the owning window goes away; long waits give up early.
    std::stop_token stop;
    // EXIT on the update window: it may cancel the version-3 wait for the reset button.
    UpdateExit& updateExit;
    BootloaderBounds bootloaderBounds{};
    Version3Bounds version3Bounds{};
    // Why Start's open found no device that answered, in the system's words; empty when
    // nothing failed.
    std::string openReason{};
};

// The update window as the link's messages: a device lost while a worker uses the link is
// reported in the memo, once per open, and in the start log when the path keeps one.
class UpdateMemoMessages final : public LinkMessages {
public:
    explicit UpdateMemoMessages(UpdateWindowView& update, const StartLog* startLog = nullptr)
        : update_(update), startLog_(startLog) {}
    void addLine(const std::string& line) override { update_.addLine(line); }
    void systemReason(const std::string& text) override;

private:
    UpdateWindowView& update_;
    const StartLog* startLog_;
};

namespace update_text {
inline constexpr char kCurrentVersion[] = "Current version of FW -> ";
inline constexpr char kUserSelect[] = "User select -> ";
}  // namespace update_text

// How a firmware check ended.
enum class FirmwareCheck { AlreadyRunning, Updated, Failed };

// The identity text that the ZIV must answer with, for the task `caption`, when it answered
// `identity` at Start: the task's firmware, or version 19 for a version-3 ZIV. Empty for a
// caption that is no task.
std::string_view requiredFirmware(const std::string& identity, const std::string& caption);

class ReadThread_UPD {
public:
    explicit ReadThread_UPD(FirmwareWorkerContext context)
        : c_(std::move(context)), memo_(c_.update) {}
    // The thread body; always ends with the link closed.
    FirmwareCheck Execute();

    // Reports the checked image and sends it to the woken bootloader; returns the outcome text.
    std::string uploadHexImage(const LoadedHexImage& image);

private:
    FirmwareCheck runVersion3Update();
    FirmwareCheck ready(FirmwareCheck how);
    FirmwareCheck failed();
    void reportOutcome(const std::string& outcome);

    FirmwareWorkerContext c_;
    // The main link reports to it from the body's start; the body closes the link on every
    // path before it returns.
    UpdateMemoMessages memo_;
};

}  // namespace ziv
