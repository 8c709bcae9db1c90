/*
 * Tests reading the connection database, the wiring calculation and zentab detection for the
 * KB90xx form. parseConnectionDatabase splits raw bytes into entries, and loadConnectionDatabase
 * reads a named file into the same entries, or gives no value when the file is absent.
 * computeWiring and cablePinCount are checked as in the wiring tests. zentabCode decodes two reply
 * bytes into a code from 0 to 3, and detectZentab runs over a ProgrammerLink against a simulated
 * programmer whose byte handler is replaced for the NPCE variant.
 */
#include "tasks/kb901x_form/mb_connection.h"

#include <gtest/gtest.h>

#include <fstream>

#include "sim/ene_kb90.h"
#include "sim/sim_config.h"
#include "support/recorder.h"

namespace ziv {
namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Per the cases, text after the last line feed is dropped and every carriage return is removed,
// even inside a line. Empty lines stay as empty entries, and NUL or high bytes pass through
// unchanged.
TEST(ConnectionDatabase, EntriesAreLinesUpToEachLineFeed) {
    struct Case {
        std::string bytes;
        Lines entries;
    } cases[] = {
        {"", {}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\ntwo without line feed", {"one"}},
        {"a\r\nb\rc\r\n", {"a", "bc"}},
        {"\n\nx\n", {"", "", "x"}},
        {std::string("bin\0ary\xB5\n", 9), {std::string("bin\0ary\xB5", 8)}},
    };
    // The raw bytes are streamed so that a failure shows which input it was.
    for (const auto& c : cases) EXPECT_EQ(parseConnectionDatabase(c.bytes), c.entries) << c.bytes;
}

TEST(ConnectionDatabase, MissingFileIsNothing) {
    test::ScopedTempDir dir;
    // Before the file exists the result has no value, which differs from an empty list of entries.
    EXPECT_FALSE(loadConnectionDatabase(kEneDatabaseName).has_value());
    // The file is written under its bare name into the scoped directory, and its CRLF ending and
    // unterminated "last" line are parsed just as raw bytes are.
    std::ofstream(dir.path() / kEneDatabaseName, std::ios::binary) << "MB KSO3=1\r\nlast";
    EXPECT_EQ(loadConnectionDatabase(kEneDatabaseName), Lines{"MB KSO3=1"});
}

TEST(Wiring, CablePinCountIsTheFirstTwoCharacters) {
    // Every listed caption must start with its own pin count; the one-digit "8" yields 0.
    for (auto caption : kFfcCables)
        EXPECT_EQ(cablePinCount(caption), std::stoi(std::string(caption)));
    EXPECT_EQ(cablePinCount("8"), 0);
}

TEST(Wiring, InstructionFromEntryCableAndOrientation) {
    // Reversed on 30 pins, each contact n maps to 31 minus n, so 12, 20, 23, 22 and 21 become 19,
    // 11, 8, 9 and 10.
    const std::string example = "X KSO3=12 KSI4=20 KSI7=23 KSI6=22 KSI5=21";
    struct Case {
        std::string entry;
        int pins;
        bool pin1ToPin1;
        // Only the non-integer cases set the first field, and their text quotes the value as
        // written; "0" and "00" are integers, yet they still give the format error.
        WiringOutcome expected;
    } cases[] = {
        {example, 30, true, {false, "Please connect GND and:  A12 B20 C23 D22 E21"}},
        {example, 30, false, {false, "Please connect GND and:  A19 B11 C8 D9 E10"}},
        // Keys in any order, the name around them free; the number ends at the entry's end.
        {"KSI5=5 KSI6=4 name KSI7=3 KSI4=2 KSO3=1",
         20,
         true,
         {false, "Please connect GND and:  A1 B2 C3 D4 E5"}},
        // Reversed: pin 1 meets contact N and pin N contact 1.
        {"KSO3=1 KSI4=24 KSI7=2 KSI6=3 KSI5=4",
         24,
         false,
         {false, "Please connect GND and:  A24 B1 C23 D22 E21"}},
        {"KSO3=1 KSI4=2 KSI7=3 KSI6=4", 30, true, {false, "Error data format!"}},
        {"kso3=1 KSI4=2 KSI7=3 KSI6=4 KSI5=5", 30, true, {false, "Error data format!"}},
        {"KSO3=1 KSI4=2 KSI7=3 KSI6=4 KSI5=19", 18, true, {false, "Please select big pins FFC!"}},
        {"KSO3=1x KSI4=2 KSI7=3 KSI6=4 KSI5=5",
         30,
         true,
         {true, "'1x' is not a valid integer value"}},
        {"KSO3=1 KSI4= KSI7=3 KSI6=4 KSI5=5", 30, true, {true, "'' is not a valid integer value"}},
        {"KSO3=1 KSI4=2 KSI7=3 KSI6=4 KSI5=", 30, true, {true, "'' is not a valid integer value"}},
        {"KSO3=1 KSI4=2 KSI7=123 KSI6=4 KSI5=5",
         30,
         true,
         {true, "'123' is not a valid integer value"}},
        {"KSO3=-1 KSI4=2 KSI7=3 KSI6=4 KSI5=5",
         30,
         true,
         {true, "'-1' is not a valid integer value"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(computeWiring(c.entry, c.pins, c.pin1ToPin1), c.expected)
            << c.entry << " on " << c.pins;
    }
}

// Pin 32 fits a 32-pin cable and no shorter one, whichever key carries it.
TEST(Wiring, Pin32NeedsThe32PinCable) {
    const char* keys[] = {"KSO3=", "KSI4=", "KSI7=", "KSI6=", "KSI5="};
    for (int big = 0; big < 5; ++big) {
        std::string entry = "MB";
        // Each pass puts "32" under a different key and "5" under the other four.
        for (int k = 0; k < 5; ++k) entry += std::string(" ") + keys[k] + (k == big ? "32" : "5");
        EXPECT_EQ(computeWiring(entry, 30, true).text, "Please select big pins FFC!") << entry;
        const WiringOutcome fits = computeWiring(entry, 32, false);
        // On 32 pins reversed, 32 maps to 1, so the letter of the key that carried 32 is followed
        // by 1 and a space; the added space lets this match at the end of the text.
        EXPECT_FALSE(fits.invalidNumber);
        EXPECT_NE((fits.text + " ").find(std::string(1, "ABCDE"[big]) + "1 "), std::string::npos)
            << fits.text;
    }
}

// Per the cases, only bit 0x40 of the first byte and bit 0x02 of the second count, each when
// cleared. A cleared 0x40 adds 1 and a cleared 0x02 adds 2, so 0x00, 0x00 gives 3 and 0xFF, 0xFD
// gives 2; all other bits are ignored.
TEST(Zentab, DetectionCodeFromTheTwoBits) {
    struct Case {
        std::uint8_t first, second;
        int code;
    } cases[] = {
        {0x40, 0x02, 0}, {0xFF, 0xFF, 0}, {0x00, 0x02, 1}, {0xBF, 0xFF, 1},
        {0x40, 0x00, 2}, {0xFF, 0xFD, 2}, {0x00, 0x00, 3}, {0xBF, 0xFD, 3},
    };
    // The bytes are cast to int so that a failure prints numbers rather than characters.
    for (const auto& c : cases)
        EXPECT_EQ(zentabCode(c.first, c.second), c.code) << int(c.first) << " " << int(c.second);
}

// The NPCE window asks with its own bytes through the same routine.
TEST(Zentab, NpceVariantSpeaksItsOwnBytes) {
    struct Case {
        const char* board;
        std::vector<std::uint8_t> wire;
        ZentabResult result;
    } cases[] = {
        {"zentab=12", {'9', 'V', '0'}, ZentabResult::Found12},
        {"zentab=3132", {'9', 'V', '1'}, ZentabResult::Found3132},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh simulation, so the received bytes hold only that case's exchange.
        sim::SimSetup s;
        std::string error;
        ASSERT_TRUE(sim::buildSimulation(c.board, s, error)) << error;
        // A board that answers the NPCE query the way the KB90xx one answers 'V','9'.
        class NpceBoard final : public sim::Personality {
        public:
            std::string name() const override { return "npce board"; }
            // A '9' is answered with three bytes chosen by the board's configured answer: 0x00
            // 0x02 for Orientation12, which zentabCode reads as 1, and 0x40 0x00 otherwise, which
            // it reads as 2. A 'V' gets no reply, and any other byte gets a single 0.
            void onByte(sim::SimZiv& ziv, std::uint8_t b) override {
                if (b == '9') {
                    const bool o12 = ziv.targetLocked<sim::ZentabBoard>().answer ==
                                     sim::ZentabBoard::Answer::Orientation12;
                    const std::uint8_t answer[] = {static_cast<std::uint8_t>(o12 ? 0x00 : 0x40),
                                                   static_cast<std::uint8_t>(o12 ? 0x02 : 0x00), 0};
                    ziv.reply(answer);
                } else if (b != 'V') {
                    const std::uint8_t ack[] = {0};
                    ziv.reply(ack);
                }
            }
        };
        // The default handler is replaced before the link opens, so every byte of the exchange
        // reaches NpceBoard.
        s.ziv->setPersonality(std::make_unique<NpceBoard>());
        ProgrammerLink link(*s.driver, 64);
        ASSERT_TRUE(ftOk(s.driver->open(0, link.handle)));
        test::Recorder r;
        test::RecordingMessages memo(r);
        // The flag starts opposite to the expected answer, so the later check proves that
        // detectZentab writes it.
        bool orientation12 = !(c.result == ZentabResult::Found12);
        EXPECT_EQ(detectZentab(link, npceZentabVariant(), memo, 200ms, 200ms, orientation12),
                  c.result);
        EXPECT_EQ(orientation12, c.result == ZentabResult::Found12);
        // The NPCE exchange sends '9', then 'V', then a last byte that differs between the two
        // results.
        EXPECT_EQ(s.ziv->receivedBytes(), c.wire);
    }
}

}  // namespace
}  // namespace ziv
