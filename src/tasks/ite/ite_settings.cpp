/*
 * Turns one motherboard entry from the ITE database into a pin map and flash size, and builds what
 * the ZIV is sent. parseEntry reads the kPinKeys keys through readKeyValue into Settings, and
 * mirrorPins may then reverse the map for a turned cable. For the external board,
 * externalAssignment and loadExternalPins fill the map instead. pinCommands turns the finished map
 * into command rows.
 */
#include "tasks/ite/ite_settings.h"

#include <algorithm>

namespace ziv::ite {

// Only the first occurrence of key counts, and at most two characters after it: in "PD0=31 PD1=5
// ", "PD0=" gives text "31" and value 31, and "PD1=" gives "5" because a space follows. A
// non-digit, or an empty text when the key ends the entry, leaves found set but value empty.
KeyValue readKeyValue(std::string_view entry, std::string_view key) {
    KeyValue v;
    const auto at = entry.find(key);
    if (at == std::string_view::npos)
        return v;
    v.found = true;
    std::size_t pos = at + key.size();
    if (pos < entry.size()) {
        v.text += entry[pos];
        if (pos + 1 < entry.size() && entry[pos + 1] != ' ')
            v.text += entry[pos + 1];
    }
    const bool digits = !v.text.empty() && std::all_of(v.text.begin(), v.text.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    if (digits)
        v.value = static_cast<std::uint8_t>(std::stoi(v.text) & 0xFF);
    return v;
}

std::string invalidIntegerText(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

ParseOutcome parseEntry(std::string_view entry, Settings& s) {
    ParseOutcome out;
    // The flash size is reset to 128 KB and unfixed first, so a FLASH= key from an earlier entry
    // never carries over. EXTERNAL anywhere in the entry succeeds at once and leaves the pins
    // untouched.
    s.ITE_FlashFixed = false;
    s.ITE_FlashKB = 128;
    if (entry.find(settings_text::kExternalKey) != std::string_view::npos) {
        out.ok = true;
        out.external = true;
        return out;
    }
    // The first bad key ends the parse: a non-number reports its text, and a missing key or a
    // value outside 1..32 reports the key.
    for (const PinKey& k : kPinKeys) {
        const KeyValue v = readKeyValue(entry, k.key);
        if (v.found && !v.value) {
            out.invalidNumber = invalidIntegerText(v.text);
            return out;
        }
        if (!v.found || *v.value < kLowestContact || *v.value > kHighestContact) {
            out.failedKey = k.key;
            return out;
        }
        s.ITE_PinMap[k.pin] = *v.value;
    }
    // FLASH=56 is tested first. Without either key the size stays 128 and unfixed, so the
    // connection check may still choose it.
    if (entry.find("FLASH=56") != std::string_view::npos) {
        s.ITE_FlashKB = 56;
        s.ITE_FlashFixed = true;
    } else if (entry.find("FLASH=192") != std::string_view::npos) {
        s.ITE_FlashKB = 192;
        s.ITE_FlashFixed = true;
    }
    out.ok = true;
    return out;
}

MirrorOutcome mirrorPins(std::string_view entry, PinMap& pins) {
    const KeyValue v = readKeyValue(entry, "KB_pins=");
    if (!v.found)
        return {MirrorResult::NoKbPins, ""};
    if (!v.value)
        return {MirrorResult::InvalidNumber, invalidIntegerText(v.text)};
    const std::uint8_t n = *v.value;
    // The map changes only if N is from 24 to 32 and every contact, KSI4 and KSI5 included, lies
    // in 1..N. With N = 24, contact 5 becomes 20 and contact 24 becomes 1.
    if (n > kMostKbPins || n < kFewestKbPins)
        return {MirrorResult::BadKbPins, ""};
    // A contact beyond the connector would wrap around as a byte: refused whole.
    if (std::any_of(pins.begin(), pins.end(), [n](std::uint8_t p) { return p > n || p == 0; }))
        return {MirrorResult::ContactBeyondConnector, ""};
    for (std::uint8_t& p : pins) p = static_cast<std::uint8_t>(n - p + 1);
    return {MirrorResult::Done, ""};
}

ExternalAssignment externalAssignment(BoardOrientation orientation) {
    ExternalAssignment a{};
    a.pins[INIT] = 4;
    a.pins[AFD] = 5;
    a.pins[SLIN] = 3;
    a.pins[STB] = 6;
    a.pins[BUSY] = 22;
    // PD0..PD7 sit on contacts 32 down to 25. Reverse maps each contact c to 33 - c, so INIT 4
    // becomes 29, PD0 32 becomes 1, PW 20 becomes 13 and RS 11 becomes 22. KSI4 and KSI5 stay
    // zero.
    for (std::size_t i = 0; i < 8; ++i) a.pins[PD0 + i] = static_cast<std::uint8_t>(32 - i);
    a.pw = 20;
    a.rs = 11;
    if (orientation == BoardOrientation::Reverse3132) {
        for (Pin p : {INIT, AFD, SLIN, STB, BUSY, PD0, PD1, PD2, PD3, PD4, PD5, PD6, PD7})
            a.pins[p] = static_cast<std::uint8_t>(33 - a.pins[p]);
        a.pw = static_cast<std::uint8_t>(33 - a.pw);
        a.rs = static_cast<std::uint8_t>(33 - a.rs);
    }
    return a;
}

void loadExternalPins(PinMap& pins, const ExternalAssignment& a) {
    for (std::size_t p = 0; p < kPinCount; ++p) {
        if (p != KSI4 && p != KSI5)
            pins[p] = a.pins[p];
    }
}

int boardCode(std::uint8_t first, std::uint8_t second) {
    // Each cleared bit adds its weight: first 0x00 with second 0xFF gives 1, and both bits clear
    // gives 3.
    int code = 0;
    if ((first & 0x40) == 0)
        code |= 1;
    if ((second & 0x02) == 0)
        code |= 2;
    return code;
}

std::vector<PinCommand> pinCommands(const PinMap& pins, bool external, std::uint8_t pw,
                                    std::uint8_t rs) {
    // Each row is a two-letter tag and a contact. The data lines are tagged 'd' with '0'..'7', and
    // the fixed Q Q row closes the list. pw and rs are ignored for a motherboard.
    std::vector<PinCommand> out = {{'I', 'N', pins[INIT]},
                                   {'D', 'S', pins[AFD]},
                                   {'A', 'S', pins[SLIN]},
                                   {'W', 'R', pins[STB]}};
    if (external) {
        out.push_back({'P', 'W', pw});
        out.push_back({'R', 'S', rs});
    } else {
        out.push_back({'K', '4', pins[KSI4]});
        out.push_back({'K', '5', pins[KSI5]});
    }
    out.push_back({'B', 'L', pins[BUSY]});
    for (std::uint8_t i = 0; i < 8; ++i)
        out.push_back({'d', static_cast<std::uint8_t>('0' + i), pins[PD0 + i]});
    out.push_back({'Q', 'Q', 0x51});
    return out;
}

std::vector<std::string> motherboardItems(const std::vector<std::string>& entries) {
    // The file's entry i lands at item i + 2, after the two fixed items.
    std::vector<std::string> items = {settings_text::kSelectFirst, settings_text::kExternalItem};
    items.insert(items.end(), entries.begin(), entries.end());
    return items;
}

}  // namespace ziv::ite
