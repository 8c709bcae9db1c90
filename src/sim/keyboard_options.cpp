#include <charconv>

#include "sim/keyboard_matrix.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

using std::chrono::milliseconds;

void queue(ZivSetup& setup, std::function<void(KeyboardMatrix&)> change) {
    setup.push_back(
        [change = std::move(change)](SimZiv& ziv) { change(ziv.target<KeyboardMatrix>()); });
}

// Reads a whole number at `pos` and moves past it.
bool readNumber(const std::string& text, std::size_t& pos, std::uint32_t& out) {
    auto [p, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), out);
    if (ec != std::errc())
        return false;
    pos = static_cast<std::size_t>(p - text.data());
    return true;
}

bool lineNumber(std::uint32_t n) {
    return n >= 1 && n <= kKeyboardLines;
}

// F-S[@START[+HOLD[/PERIOD]]], times in milliseconds.
bool parseKeyPress(const std::string& text, KeyPress& press) {
    std::size_t pos = 0;
    std::uint32_t first = 0, second = 0;
    if (!readNumber(text, pos, first) || pos >= text.size() || text[pos++] != '-' ||
        !readNumber(text, pos, second) || !lineNumber(first) || !lineNumber(second) ||
        first == second)
        return false;
    press = KeyPress{};
    press.first = static_cast<int>(first);
    press.second = static_cast<int>(second);
    std::uint32_t ms = 0;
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
    if (pos < text.size() && text[pos] == '/' && press.hold) {
        if (!readNumber(text, ++pos, ms) || milliseconds(ms) <= *press.hold)
            return false;
        press.period = milliseconds(ms);
    }
    return pos == text.size();
}

bool parseScanNumber(const OptionText& o, std::uint32_t& scan, std::string& error) {
    std::size_t pos = 0;
    if (o.hasValue && readNumber(o.value, pos, scan) && pos == o.value.size() && scan >= 1)
        return true;
    error = "option '" + o.key + "' needs a scan number from 1";
    return false;
}

bool parseMilliseconds(const OptionText& o, std::chrono::microseconds& out, std::string& error) {
    std::size_t pos = 0;
    std::uint32_t ms = 0;
    if (o.hasValue && readNumber(o.value, pos, ms) && pos == o.value.size()) {
        out = milliseconds(ms);
        return true;
    }
    error = "option '" + o.key + "' needs a time in milliseconds";
    return false;
}

}  // namespace

bool parseKeyboardOption(const OptionText& o, ZivSetup& setup, std::string& error) {
    if (o.key == "key" || o.key == "short") {
        KeyPress press;
        if (!o.hasValue || !parseKeyPress(o.value, press) ||
            (o.key == "short" && o.value.find_first_of("@+/") != std::string::npos)) {
            error = o.key == "key" ? "option 'key' needs F-S[@START[+HOLD[/PERIOD]]]"
                                   : "option 'short' needs F-S";
            return true;
        }
        queue(setup, [press](KeyboardMatrix& m) { m.script.push_back(press); });
        return true;
    }
    if (o.key == "kb_demo" && !o.hasValue) {
        queue(setup, [](KeyboardMatrix& m) {
            const auto demo = demoKeyScript();
            m.script.insert(m.script.end(), demo.begin(), demo.end());
        });
        return true;
    }
    if (o.key == "kb_split" && !o.hasValue) {
        queue(setup, [](KeyboardMatrix& m) { m.splitFrames = true; });
        return true;
    }
    if (o.key == "kb_nobeep" && !o.hasValue) {
        queue(setup, [](KeyboardMatrix& m) { m.beepAnswered = false; });
        return true;
    }
    if (o.key == "kb_unfinished" || o.key == "kb_overlong") {
        std::uint32_t scan = 0;
        if (!parseScanNumber(o, scan, error))
            return true;
        const bool unfinished = o.key == "kb_unfinished";
        queue(setup, [scan, unfinished](KeyboardMatrix& m) {
            (unfinished ? m.unfinishedScan : m.overlongScan) = scan;
        });
        return true;
    }
    if (o.key == "kb_scan" || o.key == "kb_beep") {
        std::chrono::microseconds time{};
        if (!parseMilliseconds(o, time, error))
            return true;
        const bool scan = o.key == "kb_scan";
        queue(setup, [time, scan](KeyboardMatrix& m) { (scan ? m.scanTime : m.beepTime) = time; });
        return true;
    }
    return false;
}

std::string keyboardOptionsHelp() {
    return "Keyboard matrix (ENE_EDID_KB firmware; times in ms after the first scan request):\n"
           "  key=F-S[@START[+HOLD[/PERIOD]]]  lines F and S connected from START for HOLD\n"
           "                 (for good without HOLD), again every PERIOD\n"
           "  short=F-S      lines F and S shorted all the time\n"
           "  kb_demo        a few keys typed over and over and lines 30-31 shorted\n"
           "  kb_scan=MS     time one scan of the 32 lines takes (default 2)\n"
           "  kb_beep=MS     time the buzzer sounds before the beep is answered (default 30)\n"
           "  kb_split       every frame comes in two pieces\n"
           "  kb_unfinished=N  scan N never sends its end mark\n"
           "  kb_overlong=N  scan N answers a frame longer than 1024 bytes\n"
           "  kb_nobeep      the ZIV never answers a beep\n";
}

}  // namespace ziv::sim
