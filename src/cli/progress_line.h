#pragma once
// The texts ziv-cli shows about an operation, without any terminal: the progress line of a
// gauge phase and the result line that ends every operation. Pure functions of their figures,
// so what a technician sees is tested without a terminal or a clock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ziv::cli {

// One gauge phase at one moment.
struct ProgressFigures {
    std::string_view word;  // what the phase does: "reading", "verifying", ...
    std::int64_t max = 0;
    std::int64_t position = 0;  // beyond max counts as full, as the windows' gauge shows it
    // Bytes a gauge step stands for; 0 when the gauge counts something else (the lines of a
    // vector file), which `stepName` names.
    double bytesPerStep = 0;
    std::string_view stepName = "steps";
    // The speed: steps moved since the phase's clock started, and for how long. Nothing is
    // said about speed or time left until both are above zero.
    std::int64_t movedSteps = 0;
    std::chrono::duration<double> movedFor{0};
};

// "reading  50% [#######.......]  64.0/128.0 KiB   40.0 KiB/s     0:02 left", never longer
// than `width` characters. One layout per width and phase: each detail keeps the room of its
// widest form, blank until it is known; on a narrow terminal the details go first (time left,
// speed, amount), then the bar.
std::string progressLine(const ProgressFigures& figures, std::size_t width);

// The same without the bar, for a log: "reading  50% 64.0/128.0 KiB 40.0 KiB/s 0:02 left".
std::string plainProgressLine(const ProgressFigures& figures);

// Every result line starts with this; no memo line of any window does.
inline constexpr std::string_view kResultPrefix = "result: ";

enum class Outcome { Ok, Failed, Interrupted };

struct OperationResult {
    std::string what;  // the command and its action: "kb90 read"
    Outcome outcome = Outcome::Ok;
    // The FILE of the command line, if it has one, and its size afterwards (none: absent,
    // or there but no regular file).
    std::optional<std::string> file;
    std::optional<std::uintmax_t> size;
    std::chrono::duration<double> elapsed{0};
    bool notRegular = false;
};

// "result: WHAT ok|failed|interrupted[, FILE SIZE bytes | , FILE absent | , FILE not a regular
// file], SECONDS s", e.g. "result: kb90 read ok, dump.bin 131072 bytes, 2.3 s". Control
// characters in FILE are escaped ("\n"), so the result stays one line.
std::string resultLine(const OperationResult& result);

}  // namespace ziv::cli
