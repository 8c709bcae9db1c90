/*
 * Writes the demo images: for each entry of kDemoImages it makes seeded filler plus the identity
 * marker, then stores it as Intel HEX text or as raw bytes. The filler is 240 bytes for the HEX
 * files and 1000 for the raw one.
 */
#include "sim/demo_images.h"

#include <cstdio>
#include <fstream>

#include "sim/image_identity.h"

namespace ziv::sim {

namespace {

constexpr std::size_t kHexFillerLength = 240;
constexpr std::size_t kVersion3FillerLength = 1000;
constexpr std::size_t kRecordLength = 16;

void appendHexByte(std::string& text, std::uint8_t b) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned>(b));
    text += two;
}

}  // namespace

std::vector<std::uint8_t> demoImageBytes(const std::string& identity, std::size_t fillerLength) {
    // A small linear congruential sequence, seeded by the identity, so images differ.
    std::uint32_t state = 2166136261u;
    // Each identity character is folded into the seed, so different identities give different
    // filler.
    for (char c : identity) state = (state ^ static_cast<std::uint8_t>(c)) * 16777619u;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < fillerLength; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte modulo 0xFF maps 255 to 0, so filler stays within 0 to 254.
        bytes.push_back(static_cast<std::uint8_t>((state >> 24) % 0xFF));
    }
    const auto marker = imageIdentityBytes(identity);
    bytes.insert(bytes.end(), marker.begin(), marker.end());
    return bytes;
}

std::string intelHexText(std::span<const std::uint8_t> image) {
    std::string text;
    for (std::size_t a = 0; a < image.size(); a += kRecordLength) {
        // A 20-byte image gives a 16-byte record at 0 and a 4-byte one at 0x10.
        const std::size_t n = std::min(kRecordLength, image.size() - a);
        // Starts with the count and both address bytes, and record type 0 adds nothing. With the
        // data added and the negated total written last, the record's bytes sum to 0 modulo 256.
        std::uint8_t sum = static_cast<std::uint8_t>(n + (a >> 8) + (a & 0xFF));
        text += ':';
        appendHexByte(text, static_cast<std::uint8_t>(n));
        appendHexByte(text, static_cast<std::uint8_t>(a >> 8));
        appendHexByte(text, static_cast<std::uint8_t>(a & 0xFF));
        appendHexByte(text, 0x00);
        for (std::size_t i = 0; i < n; ++i) {
            appendHexByte(text, image[a + i]);
            sum = static_cast<std::uint8_t>(sum + image[a + i]);
        }
        appendHexByte(text, static_cast<std::uint8_t>(-sum));
        text += "\r\n";
    }
    text += ":00000001FF\r\n";
    return text;
}

bool writeDemoImages(const std::filesystem::path& folder, std::string& error) {
    for (const auto& demo : kDemoImages) {
        const auto bytes =
            demoImageBytes(demo.identity, demo.intelHex ? kHexFillerLength : kVersion3FillerLength);
        const auto path = folder / demo.file;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (demo.intelHex) {
            const std::string text = intelHexText(bytes);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        } else {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        // Checked after the write, so a file that failed to open also fails here; images written
        // before the failing one stay on disk.
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace ziv::sim
