#pragma once
// The windows' gauge on standard error. On a terminal one line is redrawn in place: a
// carriage return, the row cleared to its end, the line; a new phase (another colour, another
// maximum, the gauge going back) and any other output line end it with a newline first, so a
// finished phase stays on the screen as a record and no other line ever shares its row. For a
// log, plain lines, one per tenth.
//
// Not thread-safe by itself: the console calls it under its one lock.

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/progress_line.h"
#include "core/colour.h"

namespace ziv::cli {

enum class ProgressMode {
    Off,       // nothing on standard error (not a terminal, or --quiet)
    Terminal,  // one line redrawn in place
    Plain,     // --progress without a terminal: a line at each tenth
};

// What the progress line says a phase does.
namespace progress_word {
inline constexpr std::string_view kReading = "reading";
inline constexpr std::string_view kWriting = "writing";
inline constexpr std::string_view kVerifying = "verifying";
inline constexpr std::string_view kErasing = "erasing";
inline constexpr std::string_view kBlankCheck = "blank check";
inline constexpr std::string_view kVectors = "sending vectors";
inline constexpr std::string_view kUpdating = "updating the ZIV";
inline constexpr std::string_view kLines = "lines";
}  // namespace progress_word

// What a gauge of one colour is doing, as a family's window uses it.
struct GaugePhase {
    Rgb colour;
    std::string_view word;
    // A full gauge stands for this many bytes (the flash, the file); 0: see `bytesPerStep`.
    std::int64_t bytesInAll = 0;
    // A step stands for this many bytes whatever the maximum; 0 with `bytesInAll` 0: the
    // gauge counts `stepName`s.
    std::int64_t bytesPerStep = 0;
    std::string_view stepName = "steps";
};

// A window's gauge as the console shows it: its maximum before any operation sets one, and
// its phases by colour. A colour not in the table (or a gauge that never sets one) takes the
// first phase.
struct GaugePhases {
    std::int64_t initialMax = 0;
    std::vector<GaugePhase> phases;
};

// The gauge of a window that reads (green), writes (red) and verifies (yellow) a flash of
// `flashBytes`, a full gauge each time.
GaugePhases flashGauge(std::int64_t initialMax, std::int64_t flashBytes);

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// A terminal line is not redrawn more often than this, except to show it full.
inline constexpr std::chrono::milliseconds kRedrawInterval{100};

class ProgressDisplay {
public:
    // `width` is asked at each redraw, so a resized terminal is followed.
    ProgressDisplay(std::ostream& err, ProgressMode mode, std::function<std::size_t()> width,
                    ProgressClock clock);

    void setPhases(GaugePhases phases);
    void setMax(std::int64_t max);
    void setProgress(std::int64_t position);
    void setColour(Rgb colour);
    // Before any other line on either stream: the row in progress is finished.
    void endRow();

private:
    const GaugePhase& phase() const;
    ProgressFigures figures() const;
    void newPhase();
    void draw();

    std::ostream& err_;
    ProgressMode mode_;
    std::function<std::size_t()> width_;
    ProgressClock clock_;
    GaugePhases phases_;

    std::int64_t max_ = 0;
    std::int64_t position_ = 0;
    bool colourSet_ = false;
    Rgb colour_{};
    // The speed is measured from the first step the phase moved, so that what ran before the
    // first step (an erase before a write) does not count as transfer time.
    bool moved_ = false;
    std::int64_t firstPosition_ = 0;
    std::chrono::steady_clock::time_point firstMove_{};

    // Terminal: a row holds a line; it shows an older position; when it was drawn.
    bool onRow_ = false;
    bool stale_ = false;
    std::chrono::steady_clock::time_point drawnAt_{};
    // Plain: the last tenth printed.
    std::int64_t tenthShown_ = 0;
};

// The terminal's width from standard error (TIOCGWINSZ), else COLUMNS, else 80.
std::size_t terminalWidth();

}  // namespace ziv::cli
