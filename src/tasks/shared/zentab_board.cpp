/*
 * Holds the query and orientation bytes of the two firmware variants and runs the board detection.
 * detectZentab sends the variant's query, waits for the three-byte answer, and decodes two bits
 * into a code. For a found orientation, it sends the matching orientation bytes and awaits one
 * byte back. The variants point into file-level arrays, so the references the accessors return
 * stay valid for the program's run.
 */
#include "tasks/shared/zentab_board.h"

#include "link/exchanges.h"

namespace ziv {

namespace {

constexpr std::uint8_t kKb90Query[] = {'V', '9'};
constexpr std::uint8_t kKb90Orientation12[] = {'V', '5'};
constexpr std::uint8_t kKb90Orientation3132[] = {'V', '6'};
constexpr std::uint8_t kNpceQuery[] = {'9'};
constexpr std::uint8_t kNpceOrientation12[] = {'V', '0'};
constexpr std::uint8_t kNpceOrientation3132[] = {'V', '1'};

const ZentabVariant kKb90Zentab{kKb90Query, kKb90Orientation12, kKb90Orientation3132};
const ZentabVariant kNpceZentab{kNpceQuery, kNpceOrientation12, kNpceOrientation3132};

}  // namespace

const ZentabVariant& kb90ZentabVariant() {
    return kKb90Zentab;
}
const ZentabVariant& npceZentabVariant() {
    return kNpceZentab;
}

// For example, first 0x00 with second 0xFF gives 1; first 0x40 with second 0x00 gives 2; both bits
// clear gives 3.
int zentabCode(std::uint8_t first, std::uint8_t second) {
    int code = 0;
    if ((first & 0x40) == 0)
        code += 1;
    if ((second & 0x02) == 0)
        code += 2;
    return code;
}

ZentabResult detectZentab(ProgrammerLink& link, const ZentabVariant& variant, LinkMessages& memo,
                          std::chrono::milliseconds boardBound, std::chrono::milliseconds byteBound,
                          bool& orientation12) {
    link.send(variant.query);
    // Only the first two of the three answer bytes take part in the decision.
    if (!awaitExactly(link, kZentabAnswerSize, boardBound))
        return ZentabResult::NoAnswer;
    switch (zentabCode(link.buffer[0], link.buffer[1])) {
        case 1:
            memo.addLine(zentab_text::kFound12);
            orientation12 = true;
            // orientation12 is set before the orientation bytes go out, so it holds the board's
            // report even when that exchange returns NoAnswer.
            if (!sendAndAwaitByte(link, variant.orientation12, byteBound))
                return ZentabResult::NoAnswer;
            return ZentabResult::Found12;
        case 2:
            memo.addLine(zentab_text::kFound3132);
            orientation12 = false;
            if (!sendAndAwaitByte(link, variant.orientation3132, byteBound))
                return ZentabResult::NoAnswer;
            return ZentabResult::Found3132;
        case 0:
            memo.addLine(zentab_text::kNotFound);
            return ZentabResult::NotFound;
        // zentabCode returns 0 to 3, so the default is reached only by code 3.
        default:
            memo.addLine(zentab_text::kBothClear);
            return ZentabResult::BothBitsClear;
    }
}

}  // namespace ziv
