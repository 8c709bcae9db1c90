#pragma once
// The console view's shared pieces: ordered, thread-safe output lines and what a command gets.

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/progress_display.h"
#include "cli/progress_line.h"
#include "link/ftdi_driver.h"

namespace ziv::cli {

struct ConsoleOptions {
    // --quiet: memo lines and information boxes are left out; error boxes, the answers a
    // command was asked for, standard error and the result line stay.
    bool quiet = false;
    ProgressMode progress = ProgressMode::Off;
    std::function<std::size_t()> width = [] { return std::size_t{80}; };
    ProgressClock clock = [] { return std::chrono::steady_clock::now(); };
};

// Lines from the user-interface side and from workers arrive here; one lock keeps them
// whole and in order, and keeps the progress line on standard error off their rows.
class Console {
public:
    explicit Console(std::ostream& out, std::ostream& err = std::cerr, ConsoleOptions options = {});
    // A memo line.
    void line(const std::string& text);
    // What the command was asked to print (an identity, a list, a wiring text): even --quiet
    // prints it.
    void answer(const std::string& text);
    // The system's reason for a port that did not open or a link that was lost: standard
    // error, so the memo lines on standard output stay as the window shows them.
    void reason(const std::string& text);
    void errorBox(const std::string& text);
    void informationBox(const std::string& text);
    // The line that ends every operation (see resultLine). Under --quiet a failure is first
    // explained on standard error by the last memo line that said something, unless an error
    // box (which --quiet keeps) has already done so.
    void result(const OperationResult& result);
    // A memo line of the family's that closes an operation without saying why it ended (the
    // link closed, a command called off): never taken for the reason.
    void addClosingLine(std::string text);
    // Nothing is printed from here on: a worker still running when a second signal quits
    // the tool must not write after its result line.
    void close();

    // The window's gauge, and what its phases are.
    void setGaugePhases(GaugePhases phases);
    void setGaugeMax(std::int64_t max);
    void setGaugeProgress(std::int64_t progress);
    void setGaugeColour(Rgb colour);

private:
    void toOut(const std::string& text);

    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    bool ended_ = false;
    ProgressDisplay progress_;
    std::vector<std::string> closingLines_;
    std::string lastTelling_;
    bool errorBoxShown_ = false;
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
