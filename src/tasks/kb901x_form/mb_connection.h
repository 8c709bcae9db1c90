#pragma once
// How the ZIV's leads reach the controller: the motherboard wiring database "MB connection
// ENE.txt", the rule that turns an entry, a cable and its orientation into the wiring
// instruction, and the detection of the ZENTAB external board (shared with the NPCE
// window, which speaks other bytes for it).

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/identify.h"
#include "link/programmer_link.h"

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
inline constexpr char kFound12[] = "ZENTAB found! (1-2)";
inline constexpr char kFound3132[] = "ZENTAB found! (31-32)";
inline constexpr char kNotFound[] = "ZENTAB not found! Connected?";
inline constexpr char kBothClear[] = "ERROR connected to ZENTAB!";
}  // namespace wiring_text

inline constexpr std::array<std::string_view, 8> kFfcCables = {
    "18 pin", "20 pin", "24 pin", "25 pin", "26 pin", "28 pin", "30 pin", "32 pin"};

// Entries in file order: bytes up to each line feed, carriage returns dropped. Text after
// the last line feed is not an entry.
std::vector<std::string> parseConnectionDatabase(std::string_view bytes);
// Nothing when the file cannot be opened.
std::optional<std::vector<std::string>> loadConnectionDatabase(const std::filesystem::path& file);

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

// ---- ZENTAB board ----

enum class ZentabResult { Found12, Found3132, NotFound, BothBitsClear, NoAnswer };

struct ZentabVariant {
    std::span<const std::uint8_t> query;
    std::span<const std::uint8_t> orientation12;
    std::span<const std::uint8_t> orientation3132;
};
const ZentabVariant& kb90ZentabVariant();
const ZentabVariant& npceZentabVariant();

// The detection code of the board's 3-byte answer: +1 when bit 6 of the first byte is
// clear, +2 when bit 1 of the second byte is clear.
int zentabCode(std::uint8_t first, std::uint8_t second);

// Queries the board, writes the detection's memo line and tells the ZIV the orientation
// found; `orientation12` is set whenever the board reported one. NoAnswer: the ZIV did not
// answer within its bound (the caller reports it).
ZentabResult detectZentab(ProgrammerLink& link, const ZentabVariant& variant, LinkMessages& memo,
                          std::chrono::milliseconds boardBound, std::chrono::milliseconds byteBound,
                          bool& orientation12);

}  // namespace ziv
