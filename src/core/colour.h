#pragma once
// The colours the windows show (gauges, shapes, selectors), named once.

#include <cstdint>
#include <string>

namespace ziv {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
namespace colour {
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kAqua{0, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kDarkGreen{0, 128, 0};  // READ buttons' text
}  // namespace colour

// The colour's name for text views ("red", "yellow", …; "other" for the rest).
std::string colourName(Rgb colour);

}  // namespace ziv
