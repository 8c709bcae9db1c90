#pragma once
// The ITE window's motherboard settings: the entries of "MB connection ITE.txt", the keys
// of an entry, the pin map with its cable-orientation correction, the external board's
// assignment and the pin commands that tell the ZIV all of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ziv::ite {

inline constexpr char kIteDatabaseName[] = "MB connection ITE.txt";

namespace settings_text {
inline constexpr char kSelectFirst[] = "Please select MOTHERBOARD first!";
inline constexpr char kExternalItem[] = "*** EXTERNAL BOARD ***";
inline constexpr char kNoFile[] = "File [MB connection ITE.txt] not found. Please read manual!";
inline constexpr char kExternalKey[] = "EXTERNAL";
}  // namespace settings_text

// The fifteen signals in the order of ITE_PinMap.
enum Pin : std::size_t {
    INIT,
    AFD,
    SLIN,
    STB,
    KSI4,
    KSI5,
    BUSY,
    PD0,
    PD1,
    PD2,
    PD3,
    PD4,
    PD5,
    PD6,
    PD7,
    kPinCount
};
using PinMap = std::array<std::uint8_t, kPinCount>;

// The keys in the order an entry is read, each with its pin.
struct PinKey {
    const char* key;
    Pin pin;
};
inline constexpr PinKey kPinKeys[] = {
    {"PD0=", PD0}, {"PD1=", PD1},   {"PD2=", PD2},   {"PD3=", PD3},   {"PD4=", PD4},
    {"PD5=", PD5}, {"PD6=", PD6},   {"PD7=", PD7},   {"BUSY=", BUSY}, {"STB=", STB},
    {"AFD=", AFD}, {"INIT=", INIT}, {"SLIN=", SLIN}, {"KSI4=", KSI4}, {"KSI5=", KSI5}};

inline constexpr std::uint8_t kLowestContact = 1;
inline constexpr std::uint8_t kHighestContact = 32;
inline constexpr std::uint8_t kFewestKbPins = 24;
inline constexpr std::uint8_t kMostKbPins = 32;

struct Settings {
    PinMap ITE_PinMap{};
    std::uint8_t ITE_FlashKB = 128;
    bool ITE_FlashFixed = false;
};

// The value rule: the character after the key and, unless the line ends or it is a space,
// the next one too, read as a decimal number of which the low 8 bits count. Nothing when
// the key is missing; `invalid` holds the text when it is no decimal number.
struct KeyValue {
    bool found = false;
    std::optional<std::uint8_t> value;
    std::string text;  // the characters read
};
KeyValue readKeyValue(std::string_view entry, std::string_view key);

// "'%s' is not a valid integer value" for the characters read.
std::string invalidIntegerText(const std::string& text);

struct ParseOutcome {
    bool ok = false;
    bool external = false;
    std::string failedKey;      // the first missing or out-of-range key
    std::string invalidNumber;  // the conversion error's text, when a value is no number
};
// Parses a selected entry into `s`; keys read before a failing one are already stored.
ParseOutcome parseEntry(std::string_view entry, Settings& s);

enum class MirrorResult { Done, NoKbPins, BadKbPins, ContactBeyondConnector, InvalidNumber };
struct MirrorOutcome {
    MirrorResult result;
    std::string invalidNumber;
};
// The cable-orientation correction: every pin p becomes N - p + 1 with N from "KB_pins=".
MirrorOutcome mirrorPins(std::string_view entry, PinMap& pins);

// The external board's two orientations.
enum class BoardOrientation { Forward12, Reverse3132 };
struct ExternalAssignment {
    PinMap pins;  // KSI4 and KSI5 unused
    std::uint8_t pw, rs;
};
ExternalAssignment externalAssignment(BoardOrientation orientation);
// Applies the board's column to `pins` (KSI4 and KSI5 keep their values).
void loadExternalPins(PinMap& pins, const ExternalAssignment& a);

// The detection code of the board's 2-byte answer: 1 forward, 2 reverse, 0 absent, 3 error.
int boardCode(std::uint8_t first, std::uint8_t second);

// The sixteen three-byte pin commands, in their order; rows 5 and 6 carry KSI4/KSI5 for a
// motherboard or PW/RS for the external board.
using PinCommand = std::array<std::uint8_t, 3>;
std::vector<PinCommand> pinCommands(const PinMap& pins, bool external, std::uint8_t pw = 0,
                                    std::uint8_t rs = 0);

// The list's items: the two fixed ones, then the file's entries.
std::vector<std::string> motherboardItems(const std::vector<std::string>& entries);

}  // namespace ziv::ite
