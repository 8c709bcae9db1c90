#pragma once
// How the ZIV's leads reach the KB90xx controller: the entries of "MB connection ENE.txt"
// and the rule that turns an entry, a cable and its orientation into the wiring instruction.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/shared/connection_database.h"
#include "tasks/shared/zentab_board.h"

namespace ziv {

inline constexpr char kEneDatabaseName[] = "MB connection ENE.txt";

namespace wiring_text {
inline constexpr char kCablePrompt[] = "Select FFC cable you used";
inline constexpr char kBoardPrompt[] = "Select MB or ZENTAB here";
inline constexpr char kExternalBoard[] = "External board - ZENTAB";
inline constexpr char kPin1Caption[] = "Pin 1 connected  to pin 1 on the MB keyboard connector";
inline constexpr char kNoDatabase[] = "Create base of connections KB90XX !";
inline constexpr char kFormatError[] = "Error data format!";
inline constexpr char kCableTooShort[] = "Please select big pins FFC!";
inline constexpr char kConnectPrefix[] = "Please connect GND and: ";
inline constexpr char kZentabSelected[] = " Selected ZENTAB board ";
inline constexpr char kSettingsNotSent[] = " Error sending settings";
inline constexpr char kZentabConnectLine[] = " Please connect";
inline constexpr char kZentabLeads12[] = " B13 C14 D17 E12 ";
inline constexpr char kZentabLeads3132[] = " B20 C19 D16 E21 ";
inline constexpr char kZentabThenLine[] = " then  READ or WRITE!";
}  // namespace wiring_text

inline constexpr std::array<std::string_view, 8> kFfcCables = {
    "18 pin", "20 pin", "24 pin", "25 pin", "26 pin", "28 pin", "30 pin", "32 pin"};

// The cable's pin count from the first two characters of its caption ("30 pin" -> 30).
int cablePinCount(std::string_view caption);

// Either the text of the wiring instruction, or (invalidNumber) the text of the error box
// for a pin number that is not one or two decimal digits; the instruction keeps its
// previous text then.
struct WiringOutcome {
    bool invalidNumber = false;
    std::string text;
    bool operator==(const WiringOutcome&) const = default;
};
WiringOutcome computeWiring(std::string_view entry, int cablePins, bool pin1ToPin1);

}  // namespace ziv
