/*
 * Reads a firmware file and decodes its Intel HEX records into an image erased to 0xFF beforehand.
 * Each record is checked against its checksum and the 0x1800-byte area. Everything the loader
 * would write to the memo is collected into a report, so the caller decides when to show it. The
 * image counts as good only when decoding succeeds and at least one byte differs from 0xFF; its
 * last used address then bounds the upload and the gauge.
 */
#include "app/hex_image.h"

#include <cstdio>
#include <vector>

#include "core/regular_file.h"

namespace ziv {

namespace {

constexpr std::uint8_t kRecordStart = ':';
constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kEndRecord = 0x01;
// Records end in CR LF; the two characters after the checksum are skipped unread.
constexpr std::size_t kLineEndLength = 2;

// '0'..'9' are digits; every other character counts as its code minus 55, so only upper-case
// 'A'..'F' give the right values and other characters usually spoil the checksum.
std::uint8_t hexValue(std::uint8_t c) {
    return c >= '0' && c <= '9' ? static_cast<std::uint8_t>(c - '0')
                                : static_cast<std::uint8_t>(c - 55);
}

// Moves forward through the text only; skip can move past the end, which atEnd then treats as the
// end.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    bool take(std::uint8_t& c) {
        if (atEnd())
            return false;
        c = text_[pos_++];
        return true;
    }
    // Two hex characters; false when the text ends first.
    bool pair(std::uint8_t& value) {
        std::uint8_t hi = 0, lo = 0;
        if (!take(hi) || !take(lo))
            return false;
        // The high character counts sixteen times, so "3A" gives 3*16+10 = 58.
        value = static_cast<std::uint8_t>(hexValue(hi) * 16 + hexValue(lo));
        return true;
    }
    void skip(std::size_t n) { pos_ += n; }

private:
    std::span<const std::uint8_t> text_;
    std::size_t pos_ = 0;
};

enum class RecordResult { Data, End, Error };

RecordResult decodeRecord(RecordReader& in, HexImage& image) {
    std::uint8_t start = 0, count = 0, addrHi = 0, addrLo = 0, type = 0, checksum = 0;
    // Any other first character, such as a stray line end, makes the record an error.
    if (!in.take(start) || start != kRecordStart)
        return RecordResult::Error;
    if (!in.pair(count) || !in.pair(addrHi) || !in.pair(addrLo) || !in.pair(type))
        return RecordResult::Error;
    // Every field, the checksum included, must add up to 0 modulo 256.
    std::uint8_t sum = static_cast<std::uint8_t>(count + addrHi + addrLo + type);
    // An end record's count and address are summed but no data is read; its line end is never
    // skipped because decoding stops here.
    if (type == kEndRecord) {
        if (!in.pair(checksum))
            return RecordResult::Error;
        sum = static_cast<std::uint8_t>(sum + checksum);
        return sum == 0 ? RecordResult::End : RecordResult::Error;
    }
    if (type != kDataRecord)
        return RecordResult::Error;
    // Worked case: count 3, address 0x0010 and bytes 01 02 03 sum to 0x19, so the checksum must be
    // 0xE7.
    const std::uint32_t address = addrHi * 256u + addrLo;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t byte = 0;
        if (!in.pair(byte))
            return RecordResult::Error;
        // Bytes outside the application area would be lost (or overwrite memory).
        if (address + i >= kHexImageSize)
            return RecordResult::Error;
        // Bytes are stored before the checksum is tested; a failing record has already written
        // them, but the false result fails the whole image.
        image[address + i] = byte;
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    if (!in.pair(checksum))
        return RecordResult::Error;
    sum = static_cast<std::uint8_t>(sum + checksum);
    // The two characters are skipped unchecked: with LF-only line ends this swallows the next ':',
    // so the second record fails.
    in.skip(kLineEndLength);
    return sum == 0 ? RecordResult::Data : RecordResult::Error;
}

std::string hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

// Bytes after the end record are never read.
bool decodeHexImage(std::span<const std::uint8_t> text, bool moreInFile, HexImage& image) {
    RecordReader in(text);
    while (!in.atEnd()) {
        switch (decodeRecord(in, image)) {
            case RecordResult::End:
                return true;
            case RecordResult::Error:
                return false;
            case RecordResult::Data:
                break;
        }
    }
    // Without an end record, the records past the read limit would be silently missing.
    return !moreInFile;
}

std::optional<std::uint32_t> lastUsedAddress(const HexImage& image) {
    // Scans down from the top. A byte other than 0xFF at 0x17FF gives 0x17FF; a fully erased image
    // gives none.
    for (std::size_t a = image.size(); a > 0; --a)
        if (image[a - 1] != kErasedByte)
            return static_cast<std::uint32_t>(a - 1);
    return std::nullopt;
}

LoadedHexImage readHexImage(const std::filesystem::path& file) {
    LoadedHexImage result;
    // An empty file is read without error; it decodes to nothing and then fails as a format error.
    FileRead read = readRegularFile(file, kHexFileSizeLimit, /*allowEmpty=*/true);
    if (!read.ok()) {
        result.report.push_back(hex_text::kNotFound + file.string() + hex_text::kNotFoundTail);
        result.failure = upload_outcome::kFileSearchError;
        return result;
    }
    std::vector<std::uint8_t>& buffer = read.bytes;
    // Only the first 32768 bytes are decoded, so a longer file must reach its end record within
    // them.
    const bool moreInFile = buffer.size() > kHexFileBufferSize;
    if (moreInFile)
        buffer.resize(kHexFileBufferSize);
    result.report.push_back(hex_text::kLoaded + file.string() + ")");

    // Erased first, so every address no record touches reads as 0xFF, as lastUsedAddress requires.
    result.image.fill(kErasedByte);
    result.report.push_back(hex_text::kBytesRead + std::to_string(buffer.size()));

    const bool decoded = decodeHexImage(buffer, moreInFile, result.image);
    const auto last = lastUsedAddress(result.image);
    // An image with nothing but erased bytes would only wipe the ZIV's firmware.
    if (!decoded || !last) {
        result.report.push_back(hex_text::kWrongFormat);
        result.failure = upload_outcome::kFileFormatError;
        return result;
    }
    result.lastUsed = *last;
    result.report.push_back(hex_text::kLastAddress + hex4(result.lastUsed));
    return result;
}

void reportHexImage(const LoadedHexImage& image, UpdateWindowView& update) {
    for (const auto& line : image.report) update.addLine(line);
    // The gauge maximum is set only for a good image; a failed one keeps its earlier maximum.
    if (image.failure.empty())
        update.setGaugeMax(image.lastUsed);
}

LoadedHexImage loadHexImage(const std::filesystem::path& file, UpdateWindowView& update) {
    LoadedHexImage result = readHexImage(file);
    reportHexImage(result, update);
    return result;
}

}  // namespace ziv
