/*
 * Exercises the HEX image decoder and loader against Intel HEX text that is built in memory or
 * written to a temporary directory. Decode cases start from an image filled with the erased byte,
 * so any address no record touches reads back as that byte, and lastUsedAddress can be checked
 * against what was written. Load cases go through loadHexImage with recording views and compare
 * two things: the returned failure outcome and the exact update lines emitted. The read-limit case
 * builds files around kHexFileBufferSize to pin down which truncations count as lost records.
 */
#include "app/hex_image.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/recorder.h"

namespace ziv {
namespace {

using test::Recorder;
using test::RecordingMainViews;
using test::ScopedTempDir;

// Views the string's characters as bytes without copying, so the span is valid only while the
// string lives; every call site passes a string that outlives the decode.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Tests below expect untouched addresses such as 0x0002 and 0x0103 to read 0xFF, so each decode
// starts from an image filled with the erased byte.
HexImage erased() {
    HexImage image;
    image.fill(kErasedByte);
    return image;
}

// End-of-file record: no data bytes, record type 01, checksum FF.
constexpr char kEnd[] = ":00000001FF\r\n";
// Three bytes 11 22 33 at 0x0100, and two bytes AA BB at 0x0000.
constexpr char kRecordAt100[] = ":0301000011223396\r\n";
// A record's last byte makes the sum of all its bytes zero modulo 256: for the record above,
// 03+01+00+00+11+22+33 is 0x6A, and 0x6A+0x96 is 0x100.
constexpr char kRecordAt0[] = ":02000000AABB99\r\n";

// The failing cases show that records must be separated by CR LF, that extended linear and start
// segment address records are refused, and that no data byte may land at 0x1800 or above.
TEST(HexImageDecode, SubsetRules) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"records with CR LF and an end record", std::string(kRecordAt100) + kRecordAt0 + kEnd,
         true},
        {"no end record", std::string(kRecordAt100) + kRecordAt0, true},
        {"last record without its line end", ":0301000011223396", true},
        {"LF-only line ends fail at the second record", ":0301000011223396\n:02000000AABB99\n",
         false},
        {"extended linear address record", ":020000040000FA\r\n" + std::string(kRecordAt100),
         false},
        {"start segment address record", ":0400000300000000F9\r\n", false},
        {"lower-case digits spoil the checksum", ":02000000aabb99\r\n", false},
        {"bad checksum", ":0301000011223397\r\n", false},
        {"record not starting with ':'", " :0301000011223396\r\n", false},
        {"end record with a bad checksum", std::string(kRecordAt100) + ":00000001FE\r\n", false},
        {"data at 0x1800", ":011800005592\r\n", false},
        {"data running over 0x17FF", ":0217FF000102E5\r\n", false},
        {"record cut short by the end of the file", ":03010000112233", false},
        {"bytes after the end record are ignored",
         std::string(kRecordAt100) + kEnd + "garbage:0400000300000000F9\r\n", true},
    };
    for (const auto& c : cases) {
        HexImage image = erased();
        // The flag is false throughout, which is why text with no end record still decodes.
        EXPECT_EQ(decodeHexImage(bytesOf(c.text), false, image), c.ok) << c.name;
    }
}

TEST(HexImageDecode, StoresBytesAtTheirAddressesAndStopsAtTheEndRecord) {
    // The second image after the end record must not overwrite the first.
    const std::string text = std::string(kRecordAt100) + kRecordAt0 + kEnd + ":01000000CC33\r\n";
    HexImage image = erased();
    ASSERT_TRUE(decodeHexImage(bytesOf(text), false, image));
    EXPECT_EQ(image[0x0000], 0xAA);
    EXPECT_EQ(image[0x0001], 0xBB);
    EXPECT_EQ(image[0x0002], 0xFF);
    EXPECT_EQ(image[0x0100], 0x11);
    EXPECT_EQ(image[0x0102], 0x33);
    EXPECT_EQ(image[0x0103], 0xFF);
    EXPECT_EQ(lastUsedAddress(image), 0x0102u);
}

// The same image is reused across the three calls, so later calls see the bytes earlier ones
// wrote; only the flag and the end record decide the result.
TEST(HexImageDecode, RunningOutOfBytesBeforeTheEndRecordIsAnErrorOnlyWhenTheFileGoesOn) {
    const std::string text = std::string(kRecordAt100) + kRecordAt0;
    HexImage image = erased();
    EXPECT_TRUE(decodeHexImage(bytesOf(text), false, image));
    EXPECT_FALSE(decodeHexImage(bytesOf(text), true, image));
    const std::string withEnd = text + kEnd;
    EXPECT_TRUE(decodeHexImage(bytesOf(withEnd), true, image));
}

TEST(HexImageDecode, LastUsedAddressIgnoresTrailingErasedBytes) {
    HexImage image = erased();
    EXPECT_FALSE(lastUsedAddress(image).has_value());
    // A record whose last bytes are 0xFF: they do not raise the last used address.
    ASSERT_TRUE(decodeHexImage(bytesOf(":0400000001FFFFFFFE\r\n"), false, image));
    EXPECT_EQ(lastUsedAddress(image), 0x0000u);
    // Setting the very last address raises the result to kHexImageSize - 1, so the whole image
    // counts, not just the range the records touched.
    image[kHexImageSize - 1] = 0x00;
    EXPECT_EQ(lastUsedAddress(image), kHexImageSize - 1);
}

class HexImageLoad : public ::testing::Test {
protected:
    // Binary mode keeps the CR LF line ends unchanged in the file; the path is returned so a case
    // can load it at once.
    std::filesystem::path write(const std::string& name, const std::string& content) {
        const auto path = dir_.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    ScopedTempDir dir_;
    Recorder rec_;
    RecordingMainViews views_{rec_};
};

TEST_F(HexImageLoad, GoodFileReportsItsSizeAndLastAddress) {
    const std::string text = std::string(kRecordAt100) + kRecordAt0 + kEnd;
    const auto path = write("ITE2_PROJ_M88.hex", text);
    const auto loaded = loadHexImage(path, views_);
    EXPECT_TRUE(loaded.failure.empty());
    EXPECT_EQ(loaded.lastUsed, 0x0102u);
    // 258 is 0x0102 + 1, the count of bytes from address 0 through the last used one.
    EXPECT_EQ(rec_.lines(), (std::vector<std::string>{
                                "update:UPGRADE file loaded to buffer (" + path.string() + ")",
                                "update:Bytes read from file " + std::to_string(text.size()),
                                "update:HEX position_buff 0102", "gauge max:258"}));
}

// A record of only 0xFF bytes decodes but leaves no used address, so loading refuses it with the
// same format error as a malformed record.
TEST_F(HexImageLoad, Failures) {
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
        std::string outcome;
        std::string lastLine;
    } cases[] = {
        {"missing file", "", upload_outcome::kFileSearchError, ""},
        {"bad record", ":0200000AABB99\r\n", upload_outcome::kFileFormatError,
         "update:Wrong file format!"},
        {"nothing but erased bytes", ":02000000FFFF00\r\n" + std::string(kEnd),
         upload_outcome::kFileFormatError, "update:Wrong file format!"},
        {"no records at all", kEnd, upload_outcome::kFileFormatError, "update:Wrong file format!"},
    };
    for (const auto& c : cases) {
        rec_.clear();
        const auto path = dir_.path() / "M88_jtag.hex";
        // Removing first keeps a missing-file case from finding a file that an earlier case wrote.
        std::filesystem::remove(path);
        if (!c.content.empty())
            write("M88_jtag.hex", c.content);
        const auto loaded = loadHexImage(path, views_);
        EXPECT_EQ(loaded.failure, c.outcome) << c.name;
        const auto lines = rec_.lines();
        ASSERT_FALSE(lines.empty()) << c.name;
        if (c.content.empty())
            EXPECT_EQ(lines,
                      std::vector<std::string>{"update:Not found .hex file -> " + path.string() +
                                               " for M88 in the program folder "});
        else
            EXPECT_EQ(lines.back(), c.lastLine) << c.name;
    }
}

// A directory at the expected path is reported as a search failure, not as a format error.
TEST_F(HexImageLoad, ADirectoryIsNotAFile) {
    std::filesystem::create_directory(dir_.path() / "ENE_EDID_KB.hex");
    EXPECT_EQ(loadHexImage(dir_.path() / "ENE_EDID_KB.hex", views_).failure,
              upload_outcome::kFileSearchError);
}

// Only 32768 bytes are read: a file whose records go on past them has lost records.
TEST_F(HexImageLoad, ReadLimit) {
    const std::string record = ":0100000055AA\r\n";    // 15 bytes
    const std::string longer = ":02000000556643\r\n";  // 17 bytes
    // 4 * 17 + 2180 * 15 = 32768: records that end exactly at the read limit.
    std::string exact;
    for (int i = 0; i < 4; ++i) exact += longer;
    for (int i = 0; i < 2180; ++i) exact += record;
    ASSERT_EQ(exact.size(), kHexFileBufferSize);
    // One more record after a complete read of exactly the limit means the file goes on, so the
    // missing end record counts as lost records.
    const std::string cutBetween = exact + record;
    // Dropping the first 15-byte record and adding a 17-byte one gives 32770 bytes, so the read
    // stops two bytes short of the last record's end.
    const std::string cutInside = exact.substr(15) + longer;
    // The end record within the limit: what follows it does not matter.
    const std::string endWithin = record + kEnd + std::string(kHexFileBufferSize, 'x');
    struct Case {
        const char* name;
        const std::string& content;
        bool ok;
    } cases[] = {
        {"cut between records", cutBetween, false},
        {"cut inside a record", cutInside, false},
        {"end record within the limit", endWithin, true},
    };
    for (const auto& c : cases) {
        rec_.clear();
        const auto loaded = loadHexImage(write("M88_NPCE288.hex", c.content), views_);
        EXPECT_EQ(loaded.failure.empty(), c.ok) << c.name;
        // The reported count is capped at the limit: endWithin is 15 + 13 + 32768 bytes, yet 32768
        // are reported.
        EXPECT_TRUE(rec_.contains("update:Bytes read from file " +
                                  std::to_string(std::min(c.content.size(), kHexFileBufferSize))))
            << c.name;
    }
}

}  // namespace
}  // namespace ziv
