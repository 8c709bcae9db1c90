/*
 * Checks the KB90xx wiring calculation. cablePinCount reads a cable caption's pin count, and
 * computeWiring turns an entry holding five keyed contact numbers, a cable size and an orientation
 * into either a connect instruction or an error text. The tables cover key order, reversed cables,
 * missing or lower-case keys, numbers too large for the cable and values that are not integers.
 * The last test moves pin 32 through every key.
 */
#include "tasks/kb901x_form/kb90_wiring.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

using Lines = std::vector<std::string>;

TEST(Wiring, CablePinCountIsTheFirstTwoCharacters) {
    // Each caption in kFfcCables starts with its pin count, so std::stoi of the caption must
    // agree; a one-character caption gives 0.
    for (auto caption : kFfcCables)
        EXPECT_EQ(cablePinCount(caption), std::stoi(std::string(caption)));
    EXPECT_EQ(cablePinCount("8"), 0);
}

TEST(Wiring, InstructionFromEntryCableAndOrientation) {
    // Worked numbers for the first two cases: pin 1 to pin 1 keeps 12 as A12, while the reversed
    // 30-pin cable maps n to 31 minus n, so 12 becomes A19 and 23 becomes C8.
    const std::string example = "X KSO3=12 KSI4=20 KSI7=23 KSI6=22 KSI5=21";
    // The expected outcome is {invalidNumber, text}: the flag is true only where a value is not an
    // accepted integer, and the text then quotes the raw value, even an empty one.
    struct Case {
        std::string entry;
        int pins;
        bool pin1ToPin1;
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
        {"KSO3=0 KSI4=2 KSI7=3 KSI6=4 KSI5=5", 32, false, {false, "Error data format!"}},
        {"KSO3=1 KSI4=2 KSI7=3 KSI6=4 KSI5=00", 30, true, {false, "Error data format!"}},
        {"KSO3=-1 KSI4=2 KSI7=3 KSI6=4 KSI5=5",
         30,
         true,
         {true, "'-1' is not a valid integer value"}},
    };
    for (const auto& c : cases) {
        // The entry and pin count are streamed so that a failure names its case.
        EXPECT_EQ(computeWiring(c.entry, c.pins, c.pin1ToPin1), c.expected)
            << c.entry << " on " << c.pins;
    }
}

// Pin 32 fits a 32-pin cable and no shorter one, whichever key carries it.
TEST(Wiring, Pin32NeedsThe32PinCable) {
    const char* keys[] = {"KSO3=", "KSI4=", "KSI7=", "KSI6=", "KSI5="};
    for (int big = 0; big < 5; ++big) {
        std::string entry = "MB";
        // Builds "MB KSO3=5 KSI4=5 ..." with "32" in place of the value at index big.
        for (int k = 0; k < 5; ++k) entry += std::string(" ") + keys[k] + (k == big ? "32" : "5");
        EXPECT_EQ(computeWiring(entry, 30, true).text, "Please select big pins FFC!") << entry;
        // On a reversed 32-pin cable pin 32 maps to 32 + 1 - 32 = 1, so the key holding it must
        // read as its letter followed by 1.
        const WiringOutcome fits = computeWiring(entry, 32, false);
        EXPECT_FALSE(fits.invalidNumber);
        // The appended space lets the letter and 1 match as a whole token, even at the end of the
        // text, rather than as the start of a longer number such as A12.
        EXPECT_NE((fits.text + " ").find(std::string(1, "ABCDE"[big]) + "1 "), std::string::npos)
            << fits.text;
    }
}

}  // namespace
}  // namespace ziv
