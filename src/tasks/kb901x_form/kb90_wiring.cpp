#include "tasks/kb901x_form/kb90_wiring.h"

#include <algorithm>

namespace ziv {

namespace {

// The database keys in the order of the ZIV's leads A to E.
struct Lead {
    char letter;
    std::string_view key;
};
constexpr std::array<Lead, 5> kLeads = {
    {{'A', "KSO3="}, {'B', "KSI4="}, {'C', "KSI7="}, {'D', "KSI6="}, {'E', "KSI5="}}};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The pin number after a key: the characters up to the next space or the end of the entry.
// Only one or two decimal digits make a number.
std::optional<int> pinNumber(std::string_view entry, std::size_t start, std::string& token) {
    const std::size_t end = std::min(entry.find(' ', start), entry.size());
    token = std::string(entry.substr(start, end - start));
    if (token.empty() || token.size() > 2 || !std::all_of(token.begin(), token.end(), isDigit))
        return std::nullopt;
    return std::stoi(token);
}

}  // namespace

int cablePinCount(std::string_view caption) {
    if (caption.size() < 2 || !isDigit(caption[0]) || !isDigit(caption[1]))
        return 0;
    return (caption[0] - '0') * 10 + (caption[1] - '0');
}

WiringOutcome computeWiring(std::string_view entry, int cablePins, bool pin1ToPin1) {
    std::array<int, kLeads.size()> pins{};
    for (std::size_t i = 0; i < kLeads.size(); ++i) {
        const std::size_t at = entry.find(kLeads[i].key);
        if (at == std::string_view::npos)
            return {false, wiring_text::kFormatError};
        std::string token;
        const auto pin = pinNumber(entry, at + kLeads[i].key.size(), token);
        if (!pin)
            return {true, "'" + token + "' is not a valid integer value"};
        // Contacts count from 1: pin 0 would give "A0", or "A33" reversed on 32 pins.
        if (*pin < 1)
            return {false, wiring_text::kFormatError};
        pins[i] = *pin;
    }
    if (std::any_of(pins.begin(), pins.end(), [cablePins](int p) { return cablePins < p; }))
        return {false, wiring_text::kCableTooShort};
    std::string text = wiring_text::kConnectPrefix;
    for (std::size_t i = 0; i < kLeads.size(); ++i) {
        const int contact = pin1ToPin1 ? pins[i] : cablePins - pins[i] + 1;
        text += ' ';
        text += kLeads[i].letter;
        text += std::to_string(contact);
    }
    return {false, text};
}

}  // namespace ziv
