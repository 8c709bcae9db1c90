/*
 * Checks the protocol helpers with no ZIV involved: named JTAG command frames, batches that pack
 * register/value pairs behind a length header, the plan and pairs that load and commit each
 * 256-byte page, the page CRC, the CPLD pin image for each cable type, and the parsing of single
 * vector-file lines. Every test feeds fixed inputs and compares exact bytes, pairs or plans.
 */
#include "tasks/nuvoton_jtag_form/nuv_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "tasks/nuvoton_jtag_form/nuv_vector.h"

namespace ziv::nuv {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(NuvFrames, CommandsByName) {
    struct Case {
        const char* name;
        std::uint32_t value;
        Bytes frame;
    };
    // One-byte shifts keep only the low byte (1F7h gives F7h), and 32-bit values go least
    // significant byte first; unknown names and RESET_ALTERA give an empty frame.
    const Case cases[] = {
        {"SPI_OFF", 0, {0x4A, 0x58}},
        {"SPI_ON", 0, {0x4A, 0x53}},
        {"Test-Logic-Reset", 0, {0x4A, 0x31}},
        {"IR_SHIFT", 0x1F7, {0x4A, 0x69, 0xF7}},
        {"DR_SHIFT", 0x0B, {0x4A, 0x64, 0x0B}},
        {"DR_SHIFT_32", 0xFFFFFFFF, {0x4A, 0x44, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"DR_SHIFT_32", 0x0FE2201F, {0x4A, 0x44, 0x1F, 0x20, 0xE2, 0x0F}},
        {"BUZ_OK", 0, {0x49}},
        {"BUZ_ER", 0, {0x4F}},
        {"RESET_ALTERA", 0, {}},  // a CPLD command, not a JTAG one
        {"NOPE", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jtagFrame(c.name, c.value), c.frame);
    }
}

Bytes frameOf(std::uint8_t control, std::span<const DebugPair> pairs) {
    DebugBatch batch;
    // Any refused pair fails the test here, so a batch that overflows cannot pass unnoticed.
    for (const DebugPair& p : pairs) EXPECT_TRUE(batch.append(p));
    const auto frame = batch.finish(control);
    return Bytes(frame.begin(), frame.end());
}

TEST(NuvFrames, EraseBatchOf24PairsIs125BytesLeastSignificantFirst) {
    const auto pairs = eraseSectorPairs(17);
    ASSERT_EQ(pairs.size(), 24u);
    const Bytes frame = frameOf(0xFE, pairs);
    // 125 = a 5-byte header plus 24 pairs of 5 bytes (a register byte and a 32-bit value).
    ASSERT_EQ(frame.size(), 125u);
    // The header holds the total length 7Dh as low then high byte, followed by the control byte.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0x4A, 0x57, 0x7D, 0x00, 0xFE}));
    // (0Bh, FF0016h) first, then (0Dh, 06h).
    EXPECT_EQ(Bytes(frame.begin() + 5, frame.begin() + 15),
              (Bytes{0x0B, 0x16, 0x00, 0xFF, 0x00, 0x0D, 0x06, 0x00, 0x00, 0x00}));
    // Sector 17 lies at 11000h: address bytes 0, 10h (17 × 16 = 110h) and 1.
    EXPECT_EQ(pairs[13], (DebugPair{0x0D, 0}));
    EXPECT_EQ(pairs[16], (DebugPair{0x0D, 17 * 16}));
    EXPECT_EQ(pairs[19], (DebugPair{0x0D, 1}));
    EXPECT_EQ(pairs[22], (DebugPair{0x0D, 0xA8}));
}

TEST(NuvFrames, PageBatchOf66PairsIs335Bytes) {
    Bytes page(256);
    for (std::size_t k = 0; k < page.size(); ++k) page[k] = static_cast<std::uint8_t>(k);
    // Pairs 0 and 2 set the page up; the 64 words of the page sit at pair 1 and pairs 3 to 65,
    // each made of four bytes with the least significant first, so bytes 252–255 make FFFEFDFCh.
    const auto pairs = pageDataPairs(pagePlan(1), page);
    ASSERT_EQ(pairs.size(), 66u);
    EXPECT_EQ(pairs[0], (DebugPair{0x0B, 0x10900}));
    EXPECT_EQ(pairs[1], (DebugPair{0x0D, 0x03020100}));
    EXPECT_EQ(pairs[2], (DebugPair{0x09, 0x7EB}));
    EXPECT_EQ(pairs[65], (DebugPair{0x0D, 0xFFFEFDFC}));
    const Bytes frame = frameOf(0xFF, pairs);
    // 335 = 5 + 66 × 5 = 014Fh, stored as 4F 01.
    ASSERT_EQ(frame.size(), 335u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0x4A, 0x57, 0x4F, 0x01, 0xFF}));
}

TEST(NuvFrames, BatchBufferRefusesWhatDoesNotFit) {
    DebugBatch batch;
    // Filling to kMostPairs must succeed; one pair more is refused, and the length never passes
    // the buffer size.
    for (std::size_t k = 0; k < DebugBatch::kMostPairs; ++k) ASSERT_TRUE(batch.append({0x0D, 1}));
    EXPECT_FALSE(batch.append({0x0D, 1}));
    EXPECT_LE(batch.length(), kBatchBufferSize);
}

TEST(NuvPages, BufferFlagPageCounterAndBank) {
    struct Case {
        std::uint32_t page;
        PagePlan plan;
    };
    // The buffer alternates with page parity (10800h for even pages, 10900h with flag 1000000h for
    // odd ones), and the bank turns over at page 256.
    const Case cases[] = {
        {0, {0x10800, 0, 0, 0}},
        {1, {0x10900, 0x1000000, 1, 0}},
        {255, {0x10900, 0x1000000, 255, 0}},
        {256, {0x10800, 0, 0, 1}},
        {511, {0x10900, 0x1000000, 255, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const PagePlan p = pagePlan(c.page);
        EXPECT_EQ(p.bufferAddress, c.plan.bufferAddress);
        EXPECT_EQ(p.bufferFlag, c.plan.bufferFlag);
        EXPECT_EQ(p.j, c.plan.j);
        EXPECT_EQ(p.bank, c.plan.bank);
    }
    // The CRC passed in, 5Ch, appears as the low byte of the fourth pair's value.
    EXPECT_EQ(pageCommitPairs(pagePlan(257), 0x5C), (std::vector<DebugPair>{{0x0B, 0x107F0},
                                                                            {0x0D, 0x10077},
                                                                            {0x09, 0x6B},
                                                                            {0x0D, 0x1005C},
                                                                            {0x0D, 0x010000FF},
                                                                            {0x0D, 0x1000001}}));
}

TEST(NuvPages, Crc8Maxim) {
    const std::string check = "123456789";
    // A2h would be wrong here: A1h is the well-known check value of CRC-8/MAXIM for "123456789";
    // empty input leaves the initial 0.
    EXPECT_EQ(pageCrc(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
              0xA1);
    EXPECT_EQ(pageCrc(Bytes{}), 0x00);
    // A page of FFh: worked bit by bit from the reflected polynomial.
    std::uint8_t crc = 0;
    for (int k = 0; k < 256; ++k) {
        std::uint8_t b = 0xFF;
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ b) & 1) != 0;
            crc = static_cast<std::uint8_t>((crc >> 1) ^ (mix ? 0x8C : 0));
            b >>= 1;
        }
    }
    EXPECT_EQ(pageCrc(Bytes(256, 0xFF)), crc);
}

TEST(NuvPins, CableTypesGiveTheirImages) {
    const PinImage b = cablePinImage(kTypeB);
    EXPECT_EQ(b.bytes, (std::array<std::uint8_t, 13>{0x40, 0x00, 0x1C, 0x00, 0x40, 0x00, 0x10, 0x00,
                                                     0x40, 0x00, 0x04, 0x00, 0x89}));
    const PinImage a = cablePinImage(kTypeA);
    EXPECT_EQ(a.bytes, (std::array<std::uint8_t, 13>{0x00, 0x0E, 0x80, 0x00, 0x00, 0x02, 0x80, 0x00,
                                                     0x00, 0x08, 0x80, 0x00, 0x94}));
    // Byte 12 goes to 40h first, then bytes 4–7 and 8–11 alternate (24h/20h, 25h/21h …), then
    // bytes 0–3 go to 10h–13h; byte 6 gives 26h←10h and byte 2 gives 12h←1Ch.
    const auto writes = pinRegisterWrites(b);
    const std::array<RegisterWrite, 13> expected{{{0x40, 0x89},
                                                  {0x24, 0x40},
                                                  {0x20, 0x40},
                                                  {0x25, 0x00},
                                                  {0x21, 0x00},
                                                  {0x26, 0x10},
                                                  {0x22, 0x04},
                                                  {0x27, 0x00},
                                                  {0x23, 0x00},
                                                  {0x10, 0x40},
                                                  {0x11, 0x00},
                                                  {0x12, 0x1C},
                                                  {0x13, 0x00}}};
    EXPECT_EQ(writes, expected);
}

TEST(NuvPins, ARoleOverwritesTheBitsOfAnotherAndLeavesOtherPins) {
    PinImage image;
    // A second role on pin 9 replaces the first; pin 9 shows at bit 0 of byte 1, and the same bit
    // in bytes 5 and 9 is cleared. Pins 0 and 33 change nothing.
    nuvSetPin(image, "ZERO", 9);
    nuvSetPin(image, "TMS", 9);
    EXPECT_EQ(image.bytes[1], 0x01);  // enabled
    EXPECT_EQ(image.bytes[5], 0x00);  // A and B cleared
    EXPECT_EQ(image.bytes[9], 0x00);
    nuvSetPin(image, "TDO_from_NUV", 32);
    EXPECT_EQ(image.bytes[12], 0x9F);
    nuvSetPin(image, "TCK", 0);  // no such pin
    nuvSetPin(image, "TCK", 33);
    EXPECT_EQ(image.bytes[0], 0x00);
    EXPECT_EQ(image.bytes[4], 0x00);
}

// ---- vector lines ----

VectorFrame shift(const char* name, std::uint32_t v) {
    // The frame is paired with 4 for DR_SHIFT_32 and with 1 for every other shift, the same number
    // the combined frame carries.
    return {jtagFrame(name, v), std::string(name) == "DR_SHIFT_32" ? 4u : 1u};
}

TEST(NuvVectorLines, EveryShape) {
    using K = VectorLinePlan::Kind;
    struct Case {
        const char* line;
        K kind;
        std::vector<VectorFrame> frames;
    };
    // Text after a complete field is ignored. When zero-based positions 16–17 hold two hex digits,
    // the two shifts merge into one frame: 4Ah 54h, that byte, the DR byte, then the word least
    // significant first. Fields that are too short give PartialField, while comments, blank or
    // empty lines and unknown letters are ignored.
    const Case cases[] = {
        {"i 1F\r", K::Frames, {shift("IR_SHIFT", 0x1F)}},
        {"D 0FE2201F\r", K::Frames, {shift("DR_SHIFT_32", 0x0FE2201F)}},
        {"d 0B\r", K::Frames, {shift("DR_SHIFT", 0x0B)}},
        {"d 0B", K::Frames, {shift("DR_SHIFT", 0x0B)}},  // LF alone: its length from the LF
        {"d 0Bxxx\r", K::Frames, {shift("DR_SHIFT", 0x0B)}},
        {"d 0D   12345678\r",
         K::Frames,
         {shift("DR_SHIFT", 0x0D), shift("DR_SHIFT_32", 0x12345678)}},
        {"d 0D   12345678 5A\r",
         K::Frames,
         {{{0x4A, 0x54, 0x5A, 0x0D, 0x78, 0x56, 0x34, 0x12}, 1}}},
        // Position 16–17 not both hexadecimal: the plain two shifts.
        {"d 0D   12345678 5\r",
         K::Frames,
         {shift("DR_SHIFT", 0x0D), shift("DR_SHIFT_32", 0x12345678)}},
        {"d 0D   12345678 5g\r",
         K::Frames,
         {shift("DR_SHIFT", 0x0D), shift("DR_SHIFT_32", 0x12345678)}},
        {"d 0D   1234\r", K::PartialField, {}},
        {"d 0D   1234567\r", K::PartialField, {}},
        {"d\r", K::PartialField, {}},
        {"i 1\r", K::PartialField, {}},
        {"D 1234\r", K::PartialField, {}},
        {"; a comment\r", K::Ignored, {}},
        {"\r", K::Ignored, {}},
        {"", K::Ignored, {}},
        {"x 12\r", K::Ignored, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const VectorLinePlan plan = planVectorLine(c.line);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.frames, c.frames);
    }
}

}  // namespace
}  // namespace ziv::nuv
