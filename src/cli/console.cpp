/*
 * Every line, whether from the user-interface side or a worker, passes through one mutex; before
 * it is printed, the progress row on standard error is ended, and once close() sets ended_ nothing
 * more is printed. Under --quiet, memo lines are not printed, but the last one that tells
 * something is remembered: not blank, not starting with a silent prefix, and not a registered
 * closing line. result() can then repeat that line on standard error when an operation fails and
 * no error box has given the reason. Error boxes and answers always print, while information boxes
 * go through line() and count as memo lines.
 */
#include "cli/console.h"

#include <algorithm>

namespace ziv::cli {

namespace {
constexpr std::string_view kErrorBox = "error box: ";
constexpr std::string_view kInformationBox = "information box: ";

// Lines every family writes around an operation's end that tell nothing of why it ended: the
// time stamps (also MEC16xx's, with one space) and the partial dump, which the result names.
constexpr std::string_view kSilentPrefixes[] = {"Current time ", "Текущее время ",
                                                "The partial dump is kept in "};

// An empty line, or one of only spaces and tabs, makes find_first_not_of return npos, so it counts
// as saying nothing.
bool saysNothing(const std::string& text) {
    if (text.find_first_not_of(" \t") == std::string::npos)
        return true;
    for (std::string_view prefix : kSilentPrefixes)
        if (text.starts_with(prefix))
            return true;
    return false;
}
}  // namespace

Console::Console(std::ostream& out, std::ostream& err, ConsoleOptions options)
    : out_(out),
      err_(err),
      quiet_(options.quiet),
      progress_(err, options.progress, std::move(options.width), std::move(options.clock)) {}

void Console::line(const std::string& text) {
    if (!quiet_) {
        toOut(text);
        return;
    }
    std::lock_guard lock(mutex_);
    // Closing lines are compared whole, so only a line equal to a registered one is passed over; a
    // line that carries more text can still become lastTelling_.
    if (!saysNothing(text) && std::ranges::find(closingLines_, text) == closingLines_.end())
        lastTelling_ = text;
}

void Console::addClosingLine(std::string text) {
    std::lock_guard lock(mutex_);
    closingLines_.push_back(std::move(text));
}

void Console::answer(const std::string& text) {
    toOut(text);
}

void Console::reason(const std::string& text) {
    std::lock_guard lock(mutex_);
    // Reasons follow close() too, so nothing reaches standard error after the result line of a
    // second signal.
    if (ended_)
        return;
    progress_.endRow();
    err_ << text << '\n' << std::flush;
}

void Console::errorBox(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under --quiet as well, because toOut prints error boxes regardless of
        // quiet_; result() then trusts the box to have said why.
        errorBoxShown_ = true;
    }
    toOut(std::string(kErrorBox) + text);
}

void Console::informationBox(const std::string& text) {
    // An information box goes through line(), so --quiet drops it and may keep it as the reason a
    // failure is explained with.
    line(std::string(kInformationBox) + text);
}

void Console::result(const OperationResult& r) {
    {
        std::lock_guard lock(mutex_);
        // The remembered reason is printed only when all four hold: quiet mode, a failed outcome
        // (not Ok and not Interrupted), no error box shown, and some telling line seen.
        if (quiet_ && r.outcome == Outcome::Failed && !errorBoxShown_ && !lastTelling_.empty()) {
            progress_.endRow();
            err_ << lastTelling_ << '\n' << std::flush;
        }
    }
    toOut(resultLine(r));
}

void Console::close() {
    std::lock_guard lock(mutex_);
    ended_ = true;
}

void Console::setGaugePhases(GaugePhases phases) {
    std::lock_guard lock(mutex_);
    progress_.setPhases(std::move(phases));
}

void Console::setGaugeMax(std::int64_t max) {
    std::lock_guard lock(mutex_);
    progress_.setMax(max);
}

void Console::setGaugeProgress(std::int64_t progress) {
    std::lock_guard lock(mutex_);
    progress_.setProgress(progress);
}

void Console::setGaugeColour(Rgb colour) {
    std::lock_guard lock(mutex_);
    progress_.setColour(colour);
}

void Console::toOut(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (ended_)
        return;
    // Ending the progress row first keeps the gauge's partial line on standard error from sharing
    // a terminal row with this text.
    progress_.endRow();
    out_ << text << '\n' << std::flush;
}

}  // namespace ziv::cli
