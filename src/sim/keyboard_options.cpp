/*
 * Turns the keyboard options into changes on the simulated KeyboardMatrix: timed key presses,
 * permanent shorts, scan and beep times, split frames and scan-numbered faults. Presses are parsed
 * from "F-S" text by a cursor-based reader that checks each range as it goes and refuses any
 * leftover text. Each parsed press is appended to the matrix script, so repeated key or short
 * options add up in the order given. The rows are built once.
 */
#include <charconv>

#include "sim/keyboard_matrix.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

using std::chrono::milliseconds;

// A scan may last a day (ziv-cli's longest); key times are bounded by it too.
constexpr std::uint32_t kLongestKeyTimeMs = 86'400'000;
// Two-millisecond scans over that day.
constexpr std::uint32_t kLastScan = 43'200'000;
// A scan or a beep taking longer than a second would be a broken ZIV, not a slow one.
constexpr std::uint32_t kLongestStepMs = 1'000;

// Names the KeyboardMatrix target in one place, so the rows below only supply the change.
template <class Change>
auto onMatrix(Change change) {
    return onTarget<KeyboardMatrix>(change);
}

// Reads a whole number at `pos`, up to `most`, and moves past it.
bool readNumber(const std::string& text, std::size_t& pos, std::uint32_t& out,
                std::uint32_t most = kLongestKeyTimeMs) {
    // from_chars takes digits only, with no sign or spaces. An empty field, an overflow of
    // uint32_t or a value above `most` fails, and in that case pos is left where it was.
    auto [p, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), out);
    if (ec != std::errc() || out > most)
        return false;
    pos = static_cast<std::size_t>(p - text.data());
    return true;
}

// Lines are numbered from 1 to 32 in the text, so 0 or 33 is refused.
bool lineNumber(std::uint32_t n) {
    return n >= 1 && n <= kKeyboardLines;
}

// F-S[@START[+HOLD[/PERIOD]]], times in milliseconds.
bool parseKeyPress(const std::string& text, KeyPress& press) {
    // The two lines come first: "3-17" reads 3, the dash, then 17. Equal lines such as "5-5" are
    // refused.
    std::size_t pos = 0;
    std::uint32_t first = 0, second = 0;
    if (!readNumber(text, pos, first) || pos >= text.size() || text[pos++] != '-' ||
        !readNumber(text, pos, second) || !lineNumber(first) || !lineNumber(second) ||
        first == second)
        return false;
    // Resets the press so that nothing from the caller's earlier value survives.
    press = KeyPress{};
    press.first = static_cast<int>(first);
    press.second = static_cast<int>(second);
    std::uint32_t ms = 0;
    // Each timed part is optional, but the parts must come in the order @, +, /. For "3-17+50@10",
    // parsing stops at '@' and the final end check fails.
    if (pos < text.size() && text[pos] == '@') {
        if (!readNumber(text, ++pos, ms))
            return false;
        press.start = milliseconds(ms);
    }
    if (pos < text.size() && text[pos] == '+') {
        if (!readNumber(text, ++pos, ms))
            return false;
        press.hold = milliseconds(ms);
    }
    // A period is read only after a hold and must be longer than it. "1-2@0+40/100" connects for
    // 40 ms every 100 ms, while a hold of 40 with "/40" fails. Without a hold the '/' is left
    // unread and the end check fails.
    if (pos < text.size() && text[pos] == '/' && press.hold) {
        if (!readNumber(text, ++pos, ms) || milliseconds(ms) <= *press.hold)
            return false;
        press.period = milliseconds(ms);
    }
    // Any leftover character, such as a trailing space, makes the whole text invalid.
    return pos == text.size();
}

// `timed`: the press may carry its start, hold and period.
ValueReader pressReader(bool timed) {
    // Fails on a missing value or bad syntax. The untimed form also refuses any '@', '+' or '/',
    // even when the text would parse. On success the change runs on the plan at once and appends
    // the press.
    return [timed](const OptionText& o, SimPlan& plan, std::string&) {
        KeyPress press;
        if (!o.hasValue || !parseKeyPress(o.value, press) ||
            (!timed && o.value.find_first_of("@+/") != std::string::npos))
            return false;
        onMatrix([press](KeyboardMatrix& m) { m.script.push_back(press); })(plan);
        return true;
    };
}

// A scan fault takes N from 1 to kLastScan and stores it in the optional field that `scan` points
// at.
OptionRow scanFaultOption(std::string key, std::string help,
                          std::optional<std::uint32_t> KeyboardMatrix::*scan) {
    return numberOption(std::move(key), "N", std::move(help), {"a scan number", 1, kLastScan},
                        onMatrix([scan](KeyboardMatrix& m, std::uint32_t n) { m.*scan = n; }));
}

// Takes milliseconds from 0 to 1000 and stores them in a microseconds field, so 2 ms becomes 2000
// µs.
OptionRow timeOption(std::string key, std::string help,
                     std::chrono::microseconds KeyboardMatrix::*time) {
    return numberOption(
        std::move(key), "MS", std::move(help), {"a time in milliseconds", 0, kLongestStepMs},
        onMatrix([time](KeyboardMatrix& m, std::uint32_t ms) { m.*time = milliseconds(ms); }));
}

}  // namespace

const OptionRows& keyboardOptions() {
    static const OptionRows rows = {
        valueOption("key", "F-S[@START[+HOLD[/PERIOD]]]",
                    "lines F and S connected from START for HOLD\n(for good without HOLD), again "
                    "every PERIOD",
                    "F-S[@START[+HOLD[/PERIOD]]] with lines from 1 to 32 and times up to " +
                        std::to_string(kLongestKeyTimeMs) + " ms",
                    pressReader(true)),
        valueOption("short", "F-S", "lines F and S shorted all the time", "F-S",
                    pressReader(false)),
        flagOption("kb_demo", "a few keys typed over and over and lines 30-31 shorted",
                   onMatrix([](KeyboardMatrix& m) {
                       // The demo keys are added after any keys already given, not in place of
                       // them.
                       const auto demo = demoKeyScript();
                       m.script.insert(m.script.end(), demo.begin(), demo.end());
                   })),
        timeOption("kb_scan", "time one scan of the 32 lines takes (default 2)",
                   &KeyboardMatrix::scanTime),
        timeOption("kb_beep", "time the buzzer sounds before the beep is answered (default 30)",
                   &KeyboardMatrix::beepTime),
        flagOption("kb_split", "every frame comes in two pieces",
                   onMatrix([](KeyboardMatrix& m) { m.splitFrames = true; })),
        scanFaultOption("kb_unfinished", "scan N never sends its end mark",
                        &KeyboardMatrix::unfinishedScan),
        scanFaultOption("kb_overlong", "scan N answers a frame longer than 1024 bytes",
                        &KeyboardMatrix::overlongScan),
        flagOption("kb_nobeep", "the ZIV never answers a beep",
                   onMatrix([](KeyboardMatrix& m) { m.beepAnswered = false; })),
    };
    return rows;
}

}  // namespace ziv::sim
