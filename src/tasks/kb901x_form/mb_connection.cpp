/*
 * Splits the motherboard wiring database into entries, turns an entry plus cable size and
 * orientation into the lead-to-contact instruction, and detects the ZENTAB board. For the wiring,
 * each lead's key is looked up in the entry, the one- or two-digit pin after it is read, and the
 * pin is mapped to a cable contact, straight or reversed. ZENTAB detection sends a variant's query
 * bytes and decodes two answer bytes into a code. For a found orientation it then sends that
 * variant's orientation bytes; the KB90xx and NPCE variants differ only in those bytes.
 */
#include "tasks/kb901x_form/mb_connection.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tasks/kb901x_form/kb90_protocol.h"

namespace ziv {

namespace {

// The database keys in the order of the ZIV's leads A to E.
struct Lead {
    char letter;
    std::string_view key;
};
// The array's order sets both which key is checked first and the order of the letters in the
// instruction.
constexpr std::array<Lead, 5> kLeads = {
    {{'A', "KSO3="}, {'B', "KSI4="}, {'C', "KSI7="}, {'D', "KSI6="}, {'E', "KSI5="}}};

constexpr std::uint8_t kNpceBoardQuery[] = {'9'};
constexpr std::uint8_t kNpceOrientation12[] = {'V', '0'};
constexpr std::uint8_t kNpceOrientation3132[] = {'V', '1'};

// Namespace-scope objects, so the references returned below stay valid for the whole program.
const ZentabVariant kKb90Zentab{kb90::cmd::kBoardQuery, kb90::cmd::kOrientation12,
                                kb90::cmd::kOrientation3132};
const ZentabVariant kNpceZentab{kNpceBoardQuery, kNpceOrientation12, kNpceOrientation3132};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The pin number after a key: the characters up to the next space or the end of the entry.
// Only one or two decimal digits make a number.
std::optional<int> pinNumber(std::string_view entry, std::size_t start, std::string& token) {
    // find returns npos when no space follows; std::min clamps that to the entry's end.
    const std::size_t end = std::min(entry.find(' ', start), entry.size());
    token = std::string(entry.substr(start, end - start));
    // Example: "KSI4=12 x" gives "12" and 12; "KSI4=123" gives "123", too long; a key at the
    // entry's very end gives an empty token.
    if (token.empty() || token.size() > 2 || !std::all_of(token.begin(), token.end(), isDigit))
        return std::nullopt;
    // stoi cannot throw here, since the token is one or two digits.
    return std::stoi(token);
}

}  // namespace

// Example: "A\r\nB" gives {"A"}, the trailing "B" dropped; "A\n\n" gives {"A", ""}, because empty
// lines are kept as empty entries.
std::vector<std::string> parseConnectionDatabase(std::string_view bytes) {
    std::vector<std::string> entries;
    std::string current;
    for (char c : bytes) {
        if (c == '\n') {
            entries.push_back(std::move(current));
            current.clear();
        } else if (c != '\r') {
            current += c;
        }
    }
    return entries;
}

std::optional<std::vector<std::string>> loadConnectionDatabase(const std::filesystem::path& file) {
    // Binary mode keeps carriage returns in the bytes; the parser drops them itself.
    std::ifstream in(file, std::ios::binary);
    // A file that opens but is empty gives an empty vector, not nothing.
    if (!in)
        return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseConnectionDatabase(bytes);
}

// Example: "8 pin" gives 0, because its second character is a space.
int cablePinCount(std::string_view caption) {
    if (caption.size() < 2 || !isDigit(caption[0]) || !isDigit(caption[1]))
        return 0;
    return (caption[0] - '0') * 10 + (caption[1] - '0');
}

WiringOutcome computeWiring(std::string_view entry, int cablePins, bool pin1ToPin1) {
    std::array<int, kLeads.size()> pins{};
    // The first missing key ends the check with the format error, even if a later key's number is
    // invalid.
    for (std::size_t i = 0; i < kLeads.size(); ++i) {
        const std::size_t at = entry.find(kLeads[i].key);
        if (at == std::string_view::npos)
            return {false, wiring_text::kFormatError};
        std::string token;
        const auto pin = pinNumber(entry, at + kLeads[i].key.size(), token);
        if (!pin)
            return {true, "'" + token + "' is not a valid integer value"};
        pins[i] = *pin;
    }
    // Example: a pin of 31 on a 30-pin cable gives the cable-too-short text.
    if (std::any_of(pins.begin(), pins.end(), [cablePins](int p) { return cablePins < p; }))
        return {false, wiring_text::kCableTooShort};
    std::string text = wiring_text::kConnectPrefix;
    for (std::size_t i = 0; i < kLeads.size(); ++i) {
        // Reversed cables count from the far end: on 30 pins, pin 5 becomes contact 26 and pin 30
        // becomes contact 1.
        const int contact = pin1ToPin1 ? pins[i] : cablePins - pins[i] + 1;
        text += ' ';
        text += kLeads[i].letter;
        text += std::to_string(contact);
    }
    return {false, text};
}

const ZentabVariant& kb90ZentabVariant() {
    return kKb90Zentab;
}
const ZentabVariant& npceZentabVariant() {
    return kNpceZentab;
}

// Example: first 0x00 and second 0xFF give 1; first 0x40 and second 0x02 give 0; both bits clear
// give 3.
int zentabCode(std::uint8_t first, std::uint8_t second) {
    int code = 0;
    if ((first & 0x40) == 0)
        code += 1;
    if ((second & 0x02) == 0)
        code += 2;
    return code;
}

ZentabResult detectZentab(ProgrammerLink& link, const ZentabVariant& variant, LinkMessages& memo,
                          std::chrono::milliseconds boardBound, std::chrono::milliseconds byteBound,
                          bool& orientation12) {
    link.send(variant.query);
    // Only the first two bytes of the answer are read below.
    if (!kb90::awaitAnswer(link, kb90::kBoardAnswerSize, boardBound))
        return ZentabResult::NoAnswer;
    switch (zentabCode(link.buffer[0], link.buffer[1])) {
        case 1:
            // The memo line and orientation12 are set before the orientation is sent, so a
            // NoAnswer here still leaves both.
            memo.addLine(wiring_text::kFound12);
            orientation12 = true;
            if (!kb90::sendAndAwaitByte(link, variant.orientation12, byteBound))
                return ZentabResult::NoAnswer;
            return ZentabResult::Found12;
        case 2:
            memo.addLine(wiring_text::kFound3132);
            orientation12 = false;
            if (!kb90::sendAndAwaitByte(link, variant.orientation3132, byteBound))
                return ZentabResult::NoAnswer;
            return ZentabResult::Found3132;
        case 0:
            memo.addLine(wiring_text::kNotFound);
            return ZentabResult::NotFound;
        // Code 3, both bits clear, is the only value that reaches default.
        default:
            memo.addLine(wiring_text::kBothClear);
            return ZentabResult::BothBitsClear;
    }
}

}  // namespace ziv
