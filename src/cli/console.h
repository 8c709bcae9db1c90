#pragma once
// The console view's shared pieces: ordered, thread-safe output lines and what a command gets.

#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "link/ftdi_driver.h"

namespace ziv::cli {

// Lines from the user-interface side and from workers arrive here; one lock keeps them
// whole and in order.
class Console {
public:
    explicit Console(std::ostream& out, std::ostream& err = std::cerr) : out_(out), err_(err) {}
    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        out_ << text << '\n' << std::flush;
    }
    // The system's reason for a port that did not open or a link that was lost: standard
    // error, so the memo lines on standard output stay as the window shows them.
    void reason(const std::string& text) {
        std::lock_guard lock(mutex_);
        err_ << text << '\n' << std::flush;
    }
    void errorBox(const std::string& text) { line("error box: " + text); }
    void informationBox(const std::string& text) { line("information box: " + text); }

private:
    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& err_;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CommandContext {
    std::shared_ptr<FtdiDriver> driver;
    const Arguments& args;  // already checked against the command's row
    Console& console;

    // For what only the command can judge (a range, a database entry, a task caption): says
    // what is wrong on standard error, before any device is touched; the usage follows.
    int usageError(const std::string& what) {
        console.reason("ziv-cli: " + what);
        return kExitUsage;
    }
};

// The captions `start` accepts, quoted: "Keyboard testing", "NUVOTON spi", ...
std::string taskCaptionList();

int runDevices(CommandContext& context);
int runIdentify(CommandContext& context);
int runStart(CommandContext& context);
int runKb90(CommandContext& context);
int runEdid(CommandContext& context);
int runKeyboard(CommandContext& context);
int runNuvJtag(CommandContext& context);
int runIte(CommandContext& context);
int runMec(CommandContext& context);
int runNpce(CommandContext& context);

}  // namespace ziv::cli
