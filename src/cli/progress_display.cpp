/*
 * Drives the gauge on standard error from the calls a window makes: setPhases, setMax, setColour
 * and setProgress store the maximum, colour and position. Any change that marks a new phase
 * (another maximum, another colour, a position going back) goes through newPhase, which finishes
 * the current row and restarts the speed measurement. setProgress then either prints a plain line
 * at each new tenth or redraws the terminal row, throttled by kRedrawInterval, with stale_
 * recording a skipped draw. figures() gathers phase, position and speed into ProgressFigures for
 * the line formatters, and terminalWidth supplies the width.
 */
#include "cli/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace ziv::cli {

namespace {

// A gauge whose window set no phases still says something.
const GaugePhase kUnnamedPhase{colour::kBlue, "working"};

// The width terminalWidth falls back to when neither the ioctl nor COLUMNS gives one.
constexpr std::size_t kDefaultWidth = 80;

// Plain mode prints at most one line per tenth: position 37 of a maximum of 100 is tenth 37 * 10 /
// 100 = 3.
constexpr std::int64_t kTenths = 10;

}  // namespace

GaugePhases flashGauge(std::int64_t initialMax, std::int64_t flashBytes) {
    using namespace progress_word;
    // Each phase sets bytesInAll to the flash size and leaves bytesPerStep at 0, so figures()
    // derives bytes per step from whatever maximum is current.
    return {initialMax,
            {{colour::kGreen, kReading, flashBytes},
             {colour::kRed, kWriting, flashBytes},
             {colour::kYellow, kVerifying, flashBytes}}};
}

ProgressDisplay::ProgressDisplay(std::ostream& err, ProgressMode mode,
                                 std::function<std::size_t()> width, ProgressClock clock)
    : err_(err), mode_(mode), width_(std::move(width)), clock_(std::move(clock)) {}

void ProgressDisplay::setPhases(GaugePhases phases) {
    // Runs before the table changes, so a row still on screen is finished, and redrawn if stale,
    // with the old phase's word.
    newPhase();
    phases_ = std::move(phases);
    max_ = phases_.initialMax;
    position_ = 0;
    colourSet_ = false;
}

void ProgressDisplay::setMax(std::int64_t max) {
    if (max != max_)
        newPhase();
    max_ = max;
}

void ProgressDisplay::setColour(Rgb colour) {
    // The first colour call always starts a phase, even one equal to colour_'s default value.
    if (!colourSet_ || colour != colour_)
        newPhase();
    colourSet_ = true;
    colour_ = colour;
}

void ProgressDisplay::setProgress(std::int64_t position) {
    // A position going back, such as 0 after a finished pass, starts a new phase and a new speed
    // measurement.
    if (position < position_)
        newPhase();
    position_ = position;
    // A zero or negative position is stored, but it neither starts the speed measurement nor
    // prints anything.
    if (position <= 0 || mode_ == ProgressMode::Off)
        return;
    const auto now = clock_();
    if (!moved_) {
        moved_ = true;
        firstPosition_ = position;
        firstMove_ = now;
    }
    if (mode_ == ProgressMode::Plain) {
        const std::int64_t tenth =
            max_ > 0 ? std::min(position, max_) * kTenths / max_ : std::int64_t{0};
        if (tenth > tenthShown_) {
            tenthShown_ = tenth;
            err_ << plainProgressLine(figures()) << '\n' << std::flush;
        }
        return;
    }
    // Draws at once when no row is up yet, when the gauge reaches or passes its maximum so the
    // full line is shown, or once the interval has passed; otherwise stale_ notes that the row
    // shows an older position.
    if (!onRow_ || position >= max_ || now - drawnAt_ >= kRedrawInterval)
        draw();
    else
        stale_ = true;
}

void ProgressDisplay::endRow() {
    if (!onRow_)
        return;
    // The row keeps the last position the gauge reached, not the last one drawn.
    if (stale_)
        draw();
    err_ << '\n' << std::flush;
    onRow_ = false;
}

const GaugePhase& ProgressDisplay::phase() const {
    const auto& table = phases_.phases;
    if (table.empty())
        return kUnnamedPhase;
    if (colourSet_) {
        // Takes the first phase of the table whose colour matches.
        const auto found = std::ranges::find(table, colour_, &GaugePhase::colour);
        if (found != table.end())
            return *found;
    }
    return table.front();
}

ProgressFigures ProgressDisplay::figures() const {
    const GaugePhase& p = phase();
    double bytesPerStep = static_cast<double>(p.bytesPerStep);
    if (bytesPerStep == 0 && p.bytesInAll > 0 && max_ > 0)
        bytesPerStep = static_cast<double>(p.bytesInAll) / static_cast<double>(max_);
    ProgressFigures f{p.word, max_, position_, bytesPerStep, p.stepName};
    if (moved_) {
        // Steps since the first move: first seen at 10 and now at 50 gives 40 steps over the time
        // since that first move.
        f.movedSteps = position_ - firstPosition_;
        f.movedFor = clock_() - firstMove_;
    }
    return f;
}

void ProgressDisplay::newPhase() {
    endRow();
    moved_ = false;
    // Lets plain mode print again from the first tenth of the new phase.
    tenthShown_ = 0;
}

void ProgressDisplay::draw() {
    // One column short of the width: a line that fills the last column wraps on some
    // terminals, and the carriage return would then redraw the wrong row.
    const std::size_t width = std::max<std::size_t>(width_(), 2) - 1;
    // The row is cleared whole first: nothing of a longer line drawn before, at another width,
    // stays beside the new one.
    err_ << "\r\033[K" << progressLine(figures(), width) << std::flush;
    // Taken after the write, so the interval counts from when the line went out.
    drawnAt_ = clock_();
    onRow_ = true;
    stale_ = false;
}

std::size_t terminalWidth() {
    winsize size{};
    // The width of the terminal standard error is attached to.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        std::size_t width = 0;
        const char* end = columns + std::strlen(columns);
        const auto [p, ec] = std::from_chars(columns, end, width);
        // COLUMNS counts only if the whole string is digits and above zero; "80x" or "0" fall
        // through to the default.
        if (ec == std::errc() && p == end && width > 0)
            return width;
    }
    return kDefaultWidth;
}

}  // namespace ziv::cli
