/*
 * Turns raw EDID answers into memo text. The two status bytes are mapped to Ok, Er or Other, and
 * the 256-byte image and the status bytes are formatted as lines.
 */
#include "tasks/edid/edid_protocol.h"

#include <algorithm>
#include <cstdio>

namespace ziv::edid {

// The comparison is exact and case-sensitive: "ok" or "E\0" give Other.
Status statusOf(std::string_view twoBytes) {
    if (twoBytes == kStatusOk)
        return Status::Ok;
    if (twoBytes == kStatusEr)
        return Status::Er;
    return Status::Other;
}

char dumpChar(std::uint8_t byte) {
    const bool kept = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= 'a' && byte <= 'z') || byte == '.' || byte == '_';
    return kept ? static_cast<char>(byte) : '.';
}

std::string dumpLine(std::span<const std::uint8_t> bytes) {
    std::string line = ":";
    for (std::uint8_t b : bytes) {
        char hex[4];
        // Four chars hold the space, two hex digits and the terminator, for example " 0A".
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(b));
        line += hex;
    }
    line += ' ';
    for (std::uint8_t b : bytes) line += dumpChar(b);
    return line;
}

std::vector<std::string> hexDump(const Image& image) {
    std::vector<std::string> lines;
    // 256 bytes at 16 per line give 16 lines, at offsets 0, 16, … 240.
    for (std::size_t at = 0; at < image.size(); at += kDumpBytesPerLine)
        lines.push_back(dumpLine(std::span(image).subspan(at, kDumpBytesPerLine)));
    return lines;
}

std::string statusText(std::span<const std::uint8_t> status) {
    std::string text;
    for (std::uint8_t b : status) {
        // Printable ASCII from 0x20 to 0x7E is kept as it is. A carriage return 0x0D becomes
        // "<0D>", and the 8-char buffer holds those five chars.
        if (b >= 0x20 && b < 0x7F) {
            text += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned>(b));
            text += hex;
        }
    }
    return text;
}

}  // namespace ziv::edid
