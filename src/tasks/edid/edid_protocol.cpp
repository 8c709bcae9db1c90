#include "tasks/edid/edid_protocol.h"

#include <algorithm>
#include <cstdio>

namespace ziv::edid {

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
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(b));
        line += hex;
    }
    line += ' ';
    for (std::uint8_t b : bytes) line += dumpChar(b);
    return line;
}

std::vector<std::string> hexDump(const Image& image) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < image.size(); at += kDumpBytesPerLine)
        lines.push_back(dumpLine(std::span(image).subspan(at, kDumpBytesPerLine)));
    return lines;
}

std::vector<std::uint8_t> collect(ProgrammerLink& link, std::size_t count,
                                  std::chrono::milliseconds bound) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    std::vector<std::uint8_t> got;
    while (got.size() < count) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !link.waitForQueued(1, left))
            break;
        if (!link.queueStatus() || link.receiveQueueCount == 0)
            break;
        // Only what the answer still lacks: anything after it is not part of this answer.
        const auto wanted = std::min<std::size_t>(link.receiveQueueCount, count - got.size());
        if (link.receive(static_cast<std::uint32_t>(wanted)) == 0)
            break;
        const auto piece = link.received();
        got.insert(got.end(), piece.begin(), piece.end());
    }
    return got;
}

std::string statusText(std::span<const std::uint8_t> status) {
    std::string text;
    for (std::uint8_t b : status) {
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
