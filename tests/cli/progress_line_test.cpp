// The progress line and the result line as texts: what a technician reads at each point of a
// phase, how the line gives way on a narrow terminal, and the one shape of the result line.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <regex>

namespace ziv::cli {
namespace {

using namespace std::chrono_literals;

// 100 steps of 1 KiB; the clock started at step 10.
ProgressFigures kib(std::int64_t position, std::int64_t moved = 0,
                    std::chrono::duration<double> movedFor = 0s) {
    return ProgressFigures{"reading", 100, position, 1024.0, "steps", moved, movedFor};
}

TEST(ProgressLine, TextAtTheStartTheMiddleAndTheEnd) {
    struct Case {
        const char* what;
        ProgressFigures figures;
        std::size_t width;
        const char* line;
    } cases[] = {
        // Nothing moved yet: no speed, no time left, but their room is kept for the bar.
        {"0 %", kib(0), 60, "reading   0% [................]   0.0/100.0 KiB"},
        {"first step", kib(10), 60, "reading  10% [#...............]  10.0/100.0 KiB"},
        // 40 steps of 1 KiB in a second; 50 to go.
        {"middle", kib(50, 40, 1s), 80,
         "reading  50% [###########...........]  50.0/100.0 KiB   40.0 KiB/s     0:01 left"},
        // Sixty columns: the time left gives way first, the same at every point of the phase.
        {"middle, narrower", kib(50, 40, 1s), 60,
         "reading  50% [########........]  50.0/100.0 KiB   40.0 KiB/s"},
        {"100 %", kib(100, 90, 2.5s), 80,
         "reading 100% [######################] 100.0/100.0 KiB   36.0 KiB/s     0:00 left"},
        // The windows' gauge shows a position beyond its maximum as full.
        {"beyond the maximum", kib(130, 90, 2.5s), 60,
         "reading 100% [################] 100.0/100.0 KiB   36.0 KiB/s"},
        {"no maximum", ProgressFigures{"writing", 0, 5}, 30, "writing   0% [...............]"},
        // A version-3 update: 1024 blocks of 128 bytes, 256 of them in 2 s.
        {"blocks of 128 bytes",
         ProgressFigures{"updating the ZIV", 1024, 256, 128.0, "steps", 256, 2s}, 100,
         "updating the ZIV  25% [########.........................]  32.0/128.0 KiB   "
         "16.0 KiB/s     0:06 left"},
        // A bootloader upload counts bytes.
        {"bytes", ProgressFigures{"updating the ZIV", 600, 300, 1.0, "steps", 300, 1s}, 80,
         "updating the ZIV  50% [#########..........] 300/600 B      300 B/s     0:01 left"},
        {"megabytes", ProgressFigures{"reading", 4096, 2048, 1024.0, "steps", 2048, 2s}, 90,
         "reading  50% [##################..................] 2.0/4.0 MiB    1.0 MiB/s     0:02 "
         "left"},
        // The vector file counts lines, not bytes.
        {"lines", ProgressFigures{"sending vectors", 3000, 1500, 0, "lines", 1500, 10s}, 100,
         "sending vectors  50% [###############................] 1500/3000 lines   "
         "150.0 lines/s     0:10 left"},
        {"hours left", kib(10, 1, 100s), 100,
         "reading  10% [####....................................]  10.0/100.0 KiB       10 B/s  "
         "2:30:00 left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progressLine(c.figures, c.width), c.line) << c.what;
        EXPECT_LE(progressLine(c.figures, c.width).size(), c.width) << c.what;
    }
}

// However narrow the terminal, the line fits: the details give way from the right, then the
// bar, then the text is cut.
TEST(ProgressLine, NeverWiderThanTheTerminal) {
    const ProgressFigures middle = kib(50, 40, 1s);
    for (std::size_t width = 0; width <= 120; ++width)
        EXPECT_LE(progressLine(middle, width).size(), width) << width;
    struct Case {
        std::size_t width;
        const char* line;
    } cases[] = {
        {48, "reading  50% [########.........]  50.0/100.0 KiB"},
        {30, "reading  50% [#######........]"},
        {25, "reading  50% [#####.....]"},
        {24, "reading  50%"},
        {8, "reading "},
    };
    for (const auto& c : cases) EXPECT_EQ(progressLine(middle, c.width), c.line) << c.width;
}

// Every redraw of a phase at one width has the same layout: the bar as wide, the same
// details in the same columns, whether the speed is known yet or not. At forty columns the
// bar stayed 10 wide only in the first draw, and the details came and went.
TEST(ProgressLine, OneLayoutPerWidthAtEveryRedraw) {
    const ProgressFigures draws[] = {kib(0),          kib(1),          kib(10, 1, 0.1s),
                                     kib(50, 41, 1s), kib(99, 90, 9s), kib(100, 91, 2.5s)};
    for (std::size_t width = 14; width <= 120; ++width) {
        SCOPED_TRACE(width);
        const std::string first = progressLine(draws[0], width);
        const std::string known = progressLine(draws[2], width);
        for (const ProgressFigures& f : draws) {
            const std::string line = progressLine(f, width);
            EXPECT_LE(line.size(), width);
            EXPECT_EQ(line.find(']'), first.find(']')) << line;
            // Once the speed is known every detail ends in its own column.
            if (f.movedSteps > 0) {
                EXPECT_EQ(line.size(), known.size()) << line;
            }
        }
    }
    EXPECT_EQ(progressLine(kib(0), 39), "reading   0% [........................]");
    EXPECT_EQ(progressLine(kib(50, 41, 1s), 39), "reading  50% [############............]");
}

TEST(ProgressLine, PlainLineHasNoBar) {
    EXPECT_EQ(plainProgressLine(kib(50, 40, 1s)),
              "reading  50% 50.0/100.0 KiB 40.0 KiB/s 0:01 left");
    EXPECT_EQ(plainProgressLine(kib(10)), "reading  10% 10.0/100.0 KiB");
}

TEST(ResultLine, OneShapeForEveryOutcome) {
    struct Case {
        OperationResult result;
        const char* line;
    } cases[] = {
        {{"kb90 read", Outcome::Ok, "dump.bin", 131072, 2.34s},
         "result: kb90 read ok, dump.bin 131072 bytes, 2.3 s"},
        {{"kb90 read", Outcome::Failed, "dump.bin", std::nullopt, 0.4s},
         "result: kb90 read failed, dump.bin absent, 0.4 s"},
        {{"npce write", Outcome::Interrupted, "image.bin", 100, 12.06s},
         "result: npce write interrupted, image.bin 100 bytes, 12.1 s"},
        {{"identify", Outcome::Ok, std::nullopt, std::nullopt, 0.05s},
         "result: identify ok, 0.1 s"},
        {{"mec erase", Outcome::Failed, std::nullopt, std::nullopt, 65.0s},
         "result: mec erase failed, 65.0 s"},
    };
    const std::regex shape(
        "result: [a-z0-9 ]+ (ok|failed|interrupted)(, .+ ([0-9]+ bytes|absent))?, [0-9]+\\.[0-9] "
        "s");
    for (const auto& c : cases) {
        EXPECT_EQ(resultLine(c.result), c.line);
        EXPECT_TRUE(std::regex_match(resultLine(c.result), shape)) << c.line;
        EXPECT_EQ(resultLine(c.result).rfind(kResultPrefix, 0), 0u);
    }
}

// A FILE that is there but is no regular file is not "absent"; a control character in its
// name is escaped, so the result stays one line.
TEST(ResultLine, SaysWhatTheFileIsOnOneLine) {
    struct Case {
        OperationResult result;
        const char* line;
    } cases[] = {
        {{"kb90 read", Outcome::Failed, "folder", std::nullopt, 0.4s, true},
         "result: kb90 read failed, folder not a regular file, 0.4 s"},
        {{"kb90 read", Outcome::Ok, "a\nb.bin", 131072, 2.34s},
         "result: kb90 read ok, a\\nb.bin 131072 bytes, 2.3 s"},
        {{"npce read", Outcome::Failed, "tab\there\r\x01\x7F.bin", std::nullopt, 1s},
         "result: npce read failed, tab\\there\\r\\x01\\x7F.bin absent, 1.0 s"},
        {{"edid read", Outcome::Ok, "ЭДИД.bin", 256, 1s},
         "result: edid read ok, ЭДИД.bin 256 bytes, 1.0 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(resultLine(c.result), c.line);
}

}  // namespace
}  // namespace ziv::cli
