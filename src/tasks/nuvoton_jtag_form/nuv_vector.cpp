/*
 * Turns one text line of the vector file into the ZIV frames it stands for, and plays them.
 * planVectorLine reads the first character as the operation and hexadecimal fields at fixed
 * columns, reusing jtagFrame for single commands and building the combined 'J' 'T' frame itself;
 * it sends nothing. nuvRunVectorLine then sends each planned frame and waits for its answer size
 * before the next.
 */
#include "tasks/nuvoton_jtag_form/nuv_vector.h"

namespace ziv::nuv {

namespace {

// Upper-case hexadecimal: '0'..'9' count from 30h, anything else from 37h.
std::uint32_t digit(char c) {
    // '0'–'9' subtract 30h and anything else 37h, so 'A' gives 10 and 'F' 15; nothing is validated
    // here.
    const auto u = static_cast<std::uint8_t>(c);
    return (c >= '0' && c <= '9') ? u - 0x30u : static_cast<std::uint8_t>(u - 0x37u);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The value of characters [from, from + count), most significant digit first.
std::uint32_t field(std::string_view line, std::size_t from, std::size_t count) {
    std::uint32_t value = 0;
    // Each digit is masked to four bits, so a character outside the hex set only alters its own
    // nibble. Example: "0A" gives 0x0A, "12345678" gives 0x12345678.
    for (std::size_t k = 0; k < count; ++k) value = (value << 4) | (digit(line[from + k]) & 0xF);
    return value;
}

// Positions 16 and 17 of a combined line; 15 is its space.
constexpr std::size_t kCombinedSpace = 15;
// Column layout: operation at 0, a two-digit field at 2, an eight-digit word at 7, a space at 15
// and a two-digit third field at 16.
constexpr std::size_t kByteField = 2;
constexpr std::size_t kWordField = 7;
constexpr std::size_t kWordDigits = 8;
constexpr std::size_t kThirdField = 16;
constexpr std::size_t kShortDataLine = 7;

// Needs at least 18 characters, a space at 15 and two upper-case hex digits at 16 and 17.
bool combinedLine(std::string_view line) {
    return line.size() > kThirdField + 1 && line[kCombinedSpace] == ' ' &&
           isHexDigit(line[kThirdField]) && isHexDigit(line[kThirdField + 1]);
}

// The answer size matches the command table: four for DR_SHIFT_32, one otherwise.
VectorFrame command(std::string_view name, std::uint32_t value) {
    return VectorFrame{jtagFrame(name, value), name == "DR_SHIFT_32" ? 4u : 1u};
}

VectorLinePlan partial() {
    return {VectorLinePlan::Kind::PartialField, {}};
}

}  // namespace

VectorLinePlan planVectorLine(std::string_view line) {
    // Everything from the first CR on is dropped, so text after a stray CR is never read.
    if (const auto cr = line.find('\r'); cr != std::string_view::npos)
        line = line.substr(0, cr);
    if (line.empty())
        return {VectorLinePlan::Kind::Ignored, {}};
    const bool byteFieldComplete = line.size() >= kByteField + 2;
    switch (line[0]) {
        case 'i':
            if (!byteFieldComplete)
                return partial();
            return {VectorLinePlan::Kind::Frames,
                    {command("IR_SHIFT", field(line, kByteField, 2))}};
        case 'D':
            // A 'D' line reads its word from column 2, not 7, so it needs at least 10 characters.
            if (line.size() < kByteField + kWordDigits)
                return partial();
            return {VectorLinePlan::Kind::Frames,
                    {command("DR_SHIFT_32", field(line, kByteField, kWordDigits))}};
        case 'd':
            break;
        default:
            return {VectorLinePlan::Kind::Ignored, {}};
    }
    if (!byteFieldComplete)
        return partial();
    const std::uint32_t shift = field(line, kByteField, 2);
    // A 'd' line of 4 to 6 characters is a byte shift alone.
    if (line.size() < kShortDataLine)
        return {VectorLinePlan::Kind::Frames, {command("DR_SHIFT", shift)}};
    if (combinedLine(line)) {
        const std::uint32_t word = field(line, kWordField, kWordDigits);
        // Example: shift 0A, word 0x12345678, third field 3C give 4A 54 3C 0A 78 56 34 12,
        // answered by one byte.
        std::vector<std::uint8_t> frame{cmd::kJtag, cmd::kLineFrame,
                                        static_cast<std::uint8_t>(field(line, kThirdField, 2)),
                                        static_cast<std::uint8_t>(shift)};
        for (int k = 0; k < 4; ++k) frame.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
        return {VectorLinePlan::Kind::Frames, {VectorFrame{frame, 1}}};
    }
    // Exactly 7 characters is still a byte shift only; column 7 does not start a word.
    if (line.size() == kShortDataLine)
        return {VectorLinePlan::Kind::Frames, {command("DR_SHIFT", shift)}};
    // A word field cut short would shift a value the file never held.
    if (line.size() < kWordField + kWordDigits)
        return partial();
    return {
        VectorLinePlan::Kind::Frames,
        {command("DR_SHIFT", shift), command("DR_SHIFT_32", field(line, kWordField, kWordDigits))}};
}

VectorLineOutcome nuvRunVectorLine(ProgrammerLink& link, std::string_view line,
                                   std::chrono::milliseconds bound) {
    const VectorLinePlan plan = planVectorLine(line);
    if (plan.kind == VectorLinePlan::Kind::Ignored)
        return VectorLineOutcome::Ignored;
    if (plan.kind == VectorLinePlan::Kind::PartialField)
        return VectorLineOutcome::PartialField;
    // Frames go out in order and each must be answered before the next; on a missing answer, the
    // line's earlier frames have already been sent.
    for (const VectorFrame& frame : plan.frames) {
        link.send(frame.bytes);
        if (!awaitExactly(link, frame.answerSize, bound))
            return VectorLineOutcome::NoAnswer;
    }
    return VectorLineOutcome::Done;
}

}  // namespace ziv::nuv
