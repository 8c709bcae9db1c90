#pragma once
// The vector file: one JTAG shift operation per line, played into the target after its ID
// was checked. A line becomes the ZIV frames it stands for; nuvRunVectorLine sends them.

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "link/programmer_link.h"
#include "tasks/nuvoton_jtag_form/nuv_protocol.h"

namespace ziv::nuv {

inline constexpr char kDefaultVectorFile[] = "NUVOTON.vss";
// A line with its CR LF fits here; the file is read in chunks of this size.
inline constexpr std::size_t kVectorLineMax = 1024;

struct VectorFrame {
    std::vector<std::uint8_t> bytes;
    std::uint32_t answerSize;
    bool operator==(const VectorFrame&) const = default;
};

struct VectorLinePlan {
    enum class Kind {
        Frames,        // send `frames` in order
        Ignored,       // another first character: skipped silently
        PartialField,  // a field runs past the line's end: skipped with a memo line
    } kind;
    std::vector<VectorFrame> frames;
};

// `line` without its LF; a CR before the LF ends it too (a line with LF alone is taken whole).
VectorLinePlan planVectorLine(std::string_view line);

enum class VectorLineOutcome { Done, Ignored, PartialField, NoAnswer };

// Runs one line: its frames, each waiting for its answer within `bound`.
VectorLineOutcome nuvRunVectorLine(ProgrammerLink& link, std::string_view line,
                                   std::chrono::milliseconds bound);

}  // namespace ziv::nuv
