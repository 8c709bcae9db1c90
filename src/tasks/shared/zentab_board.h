#pragma once
// The ZENTAB external adapter board, shared by the KB90xx and NPCE windows: each firmware
// asks for it and tells it the orientation with bytes of its own (the variant table).

#include <chrono>
#include <cstdint>
#include <span>

#include "link/identify.h"
#include "link/programmer_link.h"

namespace ziv {

namespace zentab_text {
inline constexpr char kFound12[] = "ZENTAB found! (1-2)";
inline constexpr char kFound3132[] = "ZENTAB found! (31-32)";
inline constexpr char kNotFound[] = "ZENTAB not found! Connected?";
inline constexpr char kBothClear[] = "ERROR connected to ZENTAB!";
}  // namespace zentab_text

inline constexpr std::uint32_t kZentabAnswerSize = 3;

enum class ZentabResult { Found12, Found3132, NotFound, BothBitsClear, NoAnswer };

struct ZentabVariant {
    std::span<const std::uint8_t> query;
    std::span<const std::uint8_t> orientation12;
    std::span<const std::uint8_t> orientation3132;
};
const ZentabVariant& kb90ZentabVariant();
const ZentabVariant& npceZentabVariant();

// The detection code of the board's 3-byte answer: +1 when bit 6 of the first byte is
// clear, +2 when bit 1 of the second byte is clear.
int zentabCode(std::uint8_t first, std::uint8_t second);

// Queries the board, writes the detection's memo line and tells the ZIV the orientation
// found; `orientation12` is set whenever the board reported one. NoAnswer: the ZIV did not
// answer within its bound (the caller reports it).
ZentabResult detectZentab(ProgrammerLink& link, const ZentabVariant& variant, LinkMessages& memo,
                          std::chrono::milliseconds boardBound, std::chrono::milliseconds byteBound,
                          bool& orientation12);

}  // namespace ziv
