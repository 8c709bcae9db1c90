// The gauge through the console view, on a fake terminal: standard output and standard error
// share one screen (as they do on a real one), the width and the clock are the test's.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "cli/console_view.h"

namespace ziv::cli {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

// 100 steps of 1 KiB each, like a small flash read in green, written in red, verified in
// yellow.
const GaugePhases kSmallFlash = flashGauge(100, 100 * 1024);

struct FakeTerminal {
    std::ostringstream screen;  // both streams, in the order they were written
    std::ostringstream out;     // standard output alone, when it is kept apart
    std::size_t width = 61;     // the line may take 60 columns
    steady_clock::time_point now{};

    ConsoleOptions options(ProgressMode mode, bool quiet = false) {
        ConsoleOptions o;
        o.quiet = quiet;
        o.progress = mode;
        o.width = [this] { return width; };
        o.clock = [this] { return now; };
        return o;
    }
};

// Each redraw: back to the row's start, the row cleared, the line.
constexpr std::string_view kRedraw = "\r\033[K";

// What a row of the screen shows after its redraws: the last text after a carriage return
// and the clearing of the row.
std::vector<std::string> rows(const std::string& screen) {
    std::vector<std::string> shown;
    std::istringstream in(screen);
    for (std::string row; std::getline(in, row);) {
        row = row.substr(row.rfind('\r') == std::string::npos ? 0 : row.rfind('\r') + 1);
        if (row.starts_with(kRedraw.substr(1)))
            row.erase(0, kRedraw.size() - 1);
        shown.push_back(row);
    }
    return shown;
}

class ConsoleProgress : public ::testing::Test {
protected:
    FakeTerminal t;
};

TEST_F(ConsoleProgress, TerminalRedrawsOneRowThatOtherLinesNeverShare) {
    Console console(t.screen, t.screen, t.options(ProgressMode::Terminal));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kGreen);
    view.setGaugeProgress(0);  // nothing drawn for a gauge that has not moved
    view.addLine("Reading ...");
    view.setGaugeProgress(10);
    t.now += 1s;
    view.setGaugeProgress(50);
    t.now += 50ms;
    view.setGaugeProgress(55);  // too soon after the last redraw: not drawn yet
    EXPECT_EQ(t.screen.str(),
              "Reading ...\n"
              "\r\033[Kreading  10% [#...............]  10.0/100.0 KiB"
              "\r\033[Kreading  50% [########........]  50.0/100.0 KiB   40.0 KiB/s");
    // A memo line first shows the row as far as the gauge got, then ends it.
    view.addLine("Lost!");
    const std::string lost = t.screen.str();
    EXPECT_TRUE(lost.ends_with(
        "\r\033[Kreading  55% [########........]  55.0/100.0 KiB   42.9 KiB/s\nLost!\n"))
        << lost;
    // The phase goes on below the memo line; the full gauge is drawn however soon it comes.
    t.now += 1ms;
    view.setGaugeProgress(100);
    view.systemReason("the link to the ZIV was lost (device unplugged?)");
    EXPECT_EQ(rows(t.screen.str()),
              (std::vector<std::string>{
                  "Reading ...", "reading  55% [########........]  55.0/100.0 KiB   42.9 KiB/s",
                  "Lost!", "reading 100% [################] 100.0/100.0 KiB   85.6 KiB/s",
                  "the link to the ZIV was lost (device unplugged?)"}));
}

// Write to verify: the written row stays as a record and verifying starts on its own row.
TEST_F(ConsoleProgress, ColourChangeStartsANewRow) {
    Console console(t.screen, t.screen, t.options(ProgressMode::Terminal));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kRed);
    view.setGaugeProgress(0);
    for (int step = 1; step <= 100; ++step) {
        t.now += 10ms;
        view.setGaugeProgress(step);
    }
    view.setGaugeProgress(0);
    view.setGaugeColour(colour::kYellow);
    t.now += 1s;
    view.setGaugeProgress(20);
    view.addLine("Verified.");
    EXPECT_EQ(
        rows(t.screen.str()),
        (std::vector<std::string>{"writing 100% [################] 100.0/100.0 KiB  100.0 KiB/s",
                                  "verifying  20% [##............]  20.0/100.0 KiB", "Verified."}));
    // A hundred steps a second apart by 10 ms: drawn at most every 100 ms, and at the end.
    const std::string written = t.screen.str().substr(0, t.screen.str().find('\n'));
    const auto redraws = std::count(written.begin(), written.end(), '\r');
    EXPECT_GE(redraws, 10);
    EXPECT_LE(redraws, 12);
}

TEST_F(ConsoleProgress, NarrowTerminalKeepsEveryRowWithinItsWidth) {
    t.width = 31;
    Console console(t.screen, t.screen, t.options(ProgressMode::Terminal));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kGreen);
    for (int step = 1; step <= 100; ++step) {
        if (step == 61)
            t.width = 16;  // the terminal is made narrower mid-phase
        t.now += 100ms;
        view.setGaugeProgress(step);
    }
    view.addLine("done");
    std::istringstream screen(t.screen.str());
    bool barShown = false;
    for (std::string row; std::getline(screen, row);) {
        std::istringstream redraws(row);
        for (std::string drawn; std::getline(redraws, drawn, '\r');) {
            if (drawn.starts_with(kRedraw.substr(1)))
                drawn.erase(0, kRedraw.size() - 1);
            if (!drawn.starts_with("reading"))
                continue;
            barShown = barShown || drawn.find('[') != std::string::npos;
            const int percent = std::stoi(drawn.substr(8, 3));
            EXPECT_LE(drawn.size(), percent <= 60 ? 30u : 15u) << drawn;
        }
    }
    EXPECT_TRUE(barShown);
    EXPECT_EQ(rows(t.screen.str()), (std::vector<std::string>{"reading 100%", "done"}));
}

// Forty columns, then a hundred, then forty again: every redraw clears the whole row first,
// so nothing of the wider line stays beside a narrower one, and at each width every redraw
// has that width's one layout (the bar as wide, from the first step, before the speed is
// known, to the last).
TEST_F(ConsoleProgress, EveryRedrawClearsTheRowAndKeepsTheLayoutOfItsWidth) {
    Console console(t.screen, t.screen, t.options(ProgressMode::Terminal));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kGreen);
    for (int step = 1; step <= 100; ++step) {
        t.width = step <= 30 || step > 70 ? 40 : 101;
        t.now += 100ms;
        view.setGaugeProgress(step);
    }
    const std::string screen = t.screen.str();
    ASSERT_TRUE(screen.starts_with(kRedraw)) << screen;
    std::map<std::size_t, std::set<std::size_t>> barEnds;  // by the line's width
    for (std::size_t at = 0; at != std::string::npos; at = screen.find(kRedraw, at + 1)) {
        const std::size_t end = screen.find('\r', at + 1);
        const std::string drawn = screen.substr(at + kRedraw.size(), end - at - kRedraw.size());
        EXPECT_TRUE(drawn.starts_with("reading ")) << drawn;
        const std::size_t width = drawn.size() <= 39 && drawn.find(']') < 39 ? 40 : 101;
        barEnds[width].insert(drawn.find(']'));
        EXPECT_LE(drawn.size(), width - 1) << drawn;
    }
    EXPECT_EQ(barEnds[40], std::set<std::size_t>{38});  // a bar 24 wide
    EXPECT_EQ(barEnds[101].size(), 1u);
    EXPECT_EQ(rows(screen), (std::vector<std::string>{"reading 100% [########################]"}));
}

// Scripts and tests see only the memo lines: standard error is not a terminal.
TEST_F(ConsoleProgress, NothingOnStandardErrorWhenItIsNotATerminal) {
    std::ostringstream err;
    Console console(t.out, err, t.options(ProgressMode::Off));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kGreen);
    view.addLine("Reading ...");
    for (int step = 1; step <= 100; ++step) {
        t.now += 100ms;
        view.setGaugeProgress(step);
    }
    view.addLine("Reading completed successfully.");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(t.out.str(), "Reading ...\nReading completed successfully.\n");
}

// --progress for a log: one plain line at each tenth of every phase, whatever the steps.
TEST_F(ConsoleProgress, ForcedProgressPrintsPlainLinesAtEachTenth) {
    std::ostringstream err;
    Console console(t.out, err, t.options(ProgressMode::Plain));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kGreen);
    for (int step = 1; step <= 100; ++step) {
        t.now += 100ms;
        view.setGaugeProgress(step);
    }
    view.setGaugeProgress(0);
    view.setGaugeColour(colour::kYellow);
    for (int step : {35, 70, 100}) view.setGaugeProgress(step);  // tenths skipped: one line
    std::vector<std::string> lines;
    std::istringstream in(err.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, 14));
    EXPECT_EQ(lines, (std::vector<std::string>{"reading  10% 1", "reading  20% 2", "reading  30% 3",
                                               "reading  40% 4", "reading  50% 5", "reading  60% 6",
                                               "reading  70% 7", "reading  80% 8", "reading  90% 9",
                                               "reading 100% 1", "verifying  35%", "verifying  70%",
                                               "verifying 100%"}));
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')),
              "reading  10% 10.0/100.0 KiB 10.0 KiB/s 0:09 left");
    EXPECT_EQ(err.str().find('\r'), std::string::npos);
    EXPECT_EQ(t.out.str(), "");
}

// --quiet: errors and what was asked for stay, the memo goes; no progress unless forced.
TEST_F(ConsoleProgress, QuietKeepsErrorsAnswersAndTheResult) {
    std::ostringstream err;
    Console console(t.out, err, t.options(ProgressMode::Off, true));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.addLine("Reading KB90XX ...");
    view.setGaugeColour(colour::kGreen);
    view.setGaugeProgress(50);
    view.showInformationBox("Power off the board.");
    view.showErrorBox("Error open file!");
    view.systemReason("/dev/ttyUSB0: Permission denied");
    console.answer("V42");
    console.result({"kb90 read", Outcome::Failed, "dump.bin", std::nullopt, 0.4s});
    EXPECT_EQ(
        t.out.str(),
        "error box: Error open file!\nV42\nresult: kb90 read failed, dump.bin absent, 0.4 s\n");
    EXPECT_EQ(err.str(), "/dev/ttyUSB0: Permission denied\n");
}

// --quiet and a failure without an error box: the last memo line that told something goes
// to standard error before the result; times, the partial dump and a family's closing lines
// tell nothing. A success, an interruption (whose reason the tool gives) and the window's
// own output keep standard error as it was.
TEST_F(ConsoleProgress, QuietFailureSaysWhyOnStandardError) {
    struct Case {
        const char* what;
        std::vector<std::string> memo;
        Outcome outcome;
        const char* err;
    } cases[] = {
        {"lost link",
         {"Reading ...", "!!! Lost Communication with ENE or timeout !!! ",
          "The partial dump is kept in /tmp/d.bin.partial (768 bytes).", "Current time  10:00:00",
          ""},
         Outcome::Failed,
         "!!! Lost Communication with ENE or timeout !!! \n"},
        {"closing lines",
         {"Lost communication with MEC (P103).", "Close VCOM port", "Current time 1/1/26 10:00",
          "Текущее время  10:00"},
         Outcome::Failed,
         "Lost communication with MEC (P103).\n"},
        {"success", {"Reading completed successfully."}, Outcome::Ok, ""},
        {"interrupted", {"ERROR timeout. Corrupted data !? "}, Outcome::Interrupted, ""},
        {"nothing said", {"", "Current time  10:00:00"}, Outcome::Failed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out, err;
        Console console(out, err, t.options(ProgressMode::Off, true));
        console.addClosingLine("Close VCOM port");
        ConsoleTaskView view(console);
        for (const std::string& line : c.memo) view.addLine(line);
        console.result({"kb90 read", c.outcome, std::nullopt, std::nullopt, 0.3s});
        EXPECT_EQ(err.str(), c.err);
        EXPECT_TRUE(out.str().starts_with("result: kb90 read ")) << out.str();
    }
}

// The result line ends the progress row too, and keeps its one shape for both outcomes.
TEST_F(ConsoleProgress, ResultLineForSuccessAndFailure) {
    Console console(t.screen, t.screen, t.options(ProgressMode::Terminal));
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kGreen);
    view.setGaugeProgress(100);
    console.result({"kb90 read", Outcome::Ok, "dump.bin", 131072, 2.34s});
    console.result({"kb90 write", Outcome::Failed, "image.bin", 100, 0.96s});
    EXPECT_EQ(rows(t.screen.str()),
              (std::vector<std::string>{"reading 100% [################] 100.0/100.0 KiB",
                                        "result: kb90 read ok, dump.bin 131072 bytes, 2.3 s",
                                        "result: kb90 write failed, image.bin 100 bytes, 1.0 s"}));
}

// A worker moves the gauge while the view's thread writes memo lines: each keeps to its own
// rows, whole.
TEST_F(ConsoleProgress, WorkerGaugeAndMemoLinesFromAnotherThreadNeverShareARow) {
    ConsoleOptions options;
    options.progress = ProgressMode::Terminal;
    options.width = [] { return std::size_t{61}; };
    Console console(t.screen, t.screen, options);
    ConsoleTaskView view(console);
    console.setGaugePhases(kSmallFlash);
    view.setGaugeColour(colour::kGreen);
    std::thread worker([&] {
        for (int round = 0; round < 20; ++round)
            for (int step = 1; step <= 100; ++step) view.setGaugeProgress(step);
    });
    for (int i = 0; i < 200; ++i) view.addLine("memo " + std::to_string(i));
    worker.join();
    view.addLine("end");
    int memo = 0;
    std::istringstream screen(t.screen.str());
    for (std::string row; std::getline(screen, row);) {
        if (row.starts_with("\r")) {
            EXPECT_TRUE(rows(row).front().starts_with("reading ")) << row;
        } else if (row != "end") {
            EXPECT_EQ(row, "memo " + std::to_string(memo++));
        }
    }
    EXPECT_EQ(memo, 200);
}

}  // namespace
}  // namespace ziv::cli
