#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ziv::cli {

namespace {

// The bar is never narrower than this (inside its brackets), or it is left out.
constexpr std::size_t kMinBar = 10;
// Nor wider: past this a wider bar tells no more.
constexpr std::size_t kMaxBar = 40;
// The widest a speed ("1023.9 KiB/s"; "9999.9 MiB/s") and a time left ("99:59:59 left") get;
// the layout keeps that much room for them from the first draw to the last.
constexpr std::size_t kByteSpeedRoom = 12;
constexpr std::size_t kStepRateDigits = 7;  // "99999.9"
constexpr std::size_t kLeftRoom = 13;
// A time left beyond this is a stalled transfer, not an estimate.
constexpr double kLongestEstimate = 100.0 * 3600.0;

std::string format(const char* pattern, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

struct ByteUnit {
    double size;
    const char* name;
};

ByteUnit unitFor(double bytes) {
    if (bytes >= 1024.0 * 1024.0)
        return {1024.0 * 1024.0, "MiB"};
    if (bytes >= 1024.0)
        return {1024.0, "KiB"};
    return {1.0, "B"};
}

// "64.0/128.0 KiB", "300/512 B"
std::string bytesDone(double done, double all) {
    const ByteUnit unit = unitFor(all);
    const char* pattern = unit.size == 1.0 ? "%.0f/%.0f " : "%.1f/%.1f ";
    return format(pattern, done / unit.size, all / unit.size) + unit.name;
}

std::string bytesPerSecond(double rate) {
    const ByteUnit unit = unitFor(rate);
    return format(unit.size == 1.0 ? "%.0f " : "%.1f ", rate / unit.size) + unit.name + "/s";
}

// "0:02", "1:05:09"
std::string clockText(double seconds) {
    const long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::int64_t shownPosition(const ProgressFigures& f) {
    return std::clamp<std::int64_t>(f.position, 0, std::max<std::int64_t>(f.max, 0));
}

// "reading  50%"
std::string head(const ProgressFigures& f) {
    const std::int64_t percent = f.max > 0 ? shownPosition(f) * 100 / f.max : 0;
    return std::string(f.word) + format(" %3.0f%%", static_cast<double>(percent));
}

// The amount, the speed and the time left, each only when it can be told.
std::vector<std::string> details(const ProgressFigures& f) {
    std::vector<std::string> parts;
    if (f.max <= 0)
        return parts;
    const auto done = static_cast<double>(shownPosition(f));
    const auto all = static_cast<double>(f.max);
    const std::string steps = " " + std::string(f.stepName);
    if (f.bytesPerStep > 0)
        parts.push_back(bytesDone(done * f.bytesPerStep, all * f.bytesPerStep));
    else
        parts.push_back(format("%.0f/%.0f", done, all) + steps);
    const double seconds = f.movedFor.count();
    if (f.movedSteps <= 0 || seconds <= 0)
        return parts;
    const double rate = static_cast<double>(f.movedSteps) / seconds;
    parts.push_back(f.bytesPerStep > 0 ? bytesPerSecond(rate * f.bytesPerStep)
                                       : format("%.1f", rate) + steps + "/s");
    const double left = (all - done) / rate;
    if (left <= kLongestEstimate)
        parts.push_back(clockText(left) + " left");
    return parts;
}

std::string joined(std::string text, const std::vector<std::string>& parts, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) text += " " + parts[i];
    return text;
}

// The widest each detail can be in this phase, in the order they are shown and given way.
std::vector<std::size_t> detailRooms(const ProgressFigures& f) {
    if (f.max <= 0)
        return {};
    const auto all = static_cast<double>(f.max);
    const std::string steps = " " + std::string(f.stepName);
    // The amount done never has more digits than the whole.
    const std::size_t amount = f.bytesPerStep > 0
                                   ? bytesDone(all * f.bytesPerStep, all * f.bytesPerStep).size()
                                   : (format("%.0f/%.0f", all, all) + steps).size();
    const std::size_t speed =
        f.bytesPerStep > 0 ? kByteSpeedRoom : kStepRateDigits + steps.size() + 2;
    return {amount, speed, kLeftRoom};
}

std::string bar(const ProgressFigures& f, std::size_t inside) {
    const std::size_t full =
        f.max > 0
            ? static_cast<std::size_t>(shownPosition(f) * static_cast<std::int64_t>(inside) / f.max)
            : 0;
    return "[" + std::string(full, '#') + std::string(inside - full, '.') + "]";
}

}  // namespace

std::string progressLine(const ProgressFigures& f, std::size_t width) {
    const std::string start = head(f);
    const std::vector<std::string> parts = details(f);
    const std::vector<std::size_t> rooms = detailRooms(f);
    // The layout depends on the width and the phase alone, never on the figures of the
    // moment: the details that fit at their widest, from the left, beside a bar of the least
    // width, and the bar takes what is left.
    std::size_t shown = rooms.size();
    std::size_t used = 0;
    for (;; --shown) {
        used = start.size() + 1;  // the bar's own space
        for (std::size_t i = 0; i < shown; ++i) used += 1 + rooms[i];
        if (used + kMinBar + 2 <= width || shown == 0)
            break;
    }
    if (used + kMinBar + 2 > width)
        return start.substr(0, width);  // too narrow for any bar: the word and the percentage
    const std::size_t inside = std::min(kMaxBar, width - used - 2);
    std::string line = start + " " + bar(f, inside);
    for (std::size_t i = 0; i < shown; ++i) {
        // Right-aligned in its room; one not known yet, or wider than its room, is blank.
        const std::string text = i < parts.size() && parts[i].size() <= rooms[i] ? parts[i] : "";
        line += " " + std::string(rooms[i] - text.size(), ' ') + text;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string plainProgressLine(const ProgressFigures& f) {
    const std::vector<std::string> parts = details(f);
    return joined(head(f), parts, parts.size());
}

namespace {

std::string escapedName(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else if (u < 0x20 || u == 0x7F)
            shown += "\\x" + std::string{kHex[u >> 4], kHex[u & 0xF]};
        else
            shown += c;
    }
    return shown;
}

}  // namespace

std::string resultLine(const OperationResult& r) {
    static constexpr const char* kOutcomeWords[] = {"ok", "failed", "interrupted"};
    std::string line =
        std::string(kResultPrefix) + r.what + " " + kOutcomeWords[static_cast<int>(r.outcome)];
    if (r.file)
        line += ", " + escapedName(*r.file) +
                (r.size         ? " " + std::to_string(*r.size) + " bytes"
                 : r.notRegular ? std::string(" not a regular file")
                                : std::string(" absent"));
    return line + format(", %.1f s", r.elapsed.count());
}

}  // namespace ziv::cli
