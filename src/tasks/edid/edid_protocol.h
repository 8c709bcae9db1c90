#pragma once
// The ENE firmware's EDID EEPROM commands: "Er" answers the 256-byte image and a two-letter
// status; "Ew" answers a ready byte, takes 256 bytes and answers the status.

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchanges.h"
#include "link/programmer_link.h"

namespace ziv::edid {

inline constexpr std::size_t kImageSize = 256;
inline constexpr std::size_t kStatusSize = 2;
inline constexpr std::size_t kReadAnswerSize = kImageSize + kStatusSize;
inline constexpr std::size_t kReadyByteSize = 1;
inline constexpr std::uint8_t kEdidCommand = 'E';
inline constexpr std::uint8_t kReadCommand = 'r';
inline constexpr std::uint8_t kWriteCommand = 'w';
inline constexpr std::string_view kStatusOk = "OK";
inline constexpr std::string_view kStatusEr = "ER";
// The answer and the image to write both fit with room to spare.
inline constexpr std::size_t kLinkBufferSize = 512;
inline constexpr int kDumpBytesPerLine = 16;

// How long the ZIV may take. A 24C02 is read in about 30 ms and written page by page in
// well under a second; the bounds leave room for slow EEPROMs and a busy USB bus.
struct Bounds {
    std::chrono::milliseconds readAnswer{3000};
    std::chrono::milliseconds readyByte{2000};
    std::chrono::milliseconds writeStatus{5000};
};
inline constexpr Bounds kBounds{};

using Image = std::array<std::uint8_t, kImageSize>;

enum class Status { Ok, Er, Other };
Status statusOf(std::string_view twoBytes);

// Digits, letters, '.' and '_' stand for themselves in the dump; any other byte is '.'.
char dumpChar(std::uint8_t byte);
// ':', then " XX" per byte, a space, and one character per byte.
std::string dumpLine(std::span<const std::uint8_t> sixteen);
// The 16 lines of the image, in address order.
std::vector<std::string> hexDump(const Image& image);

// The status bytes as text for a memo line: printable characters as they are, others as
// two hex digits in angle brackets.
std::string statusText(std::span<const std::uint8_t> status);

}  // namespace ziv::edid
