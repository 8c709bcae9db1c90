/*
 * Builds the simulator's command-line options for the EDID EEPROM and the ZIV's faults around it.
 * Each row turns its text into a change applied to the plan's EdidEeprom through onTarget. The
 * table is built once and returned by reference.
 */
#include <fstream>
#include <iterator>

#include "sim/edid_eeprom.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

// readStatus accepts exactly this many characters, the length of "OK" and "ER".
constexpr std::size_t kStatusLength = 2;

template <class Change>
auto onEeprom(Change change) {
    return onTarget<EdidEeprom>(change);
}

// A missing value returns false; a file that cannot be opened returns false with the error set.
bool loadImage(const OptionText& o, SimPlan& plan, std::string& error) {
    if (!o.hasValue)
        return false;
    std::ifstream in(o.value, std::ios::binary);
    if (!in) {
        error = "option 'edid_file': cannot open '" + o.value + "'";
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    EdidImage image;
    // Pre-filled, so a short file leaves 0xFF after its bytes and an empty one gives all 0xFF;
    // bytes past 256 are dropped.
    image.fill(0xFF);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    onEeprom([image](EdidEeprom& e) { e.image = image; })(plan);
    return true;
}

bool readStatus(const OptionText& o, SimPlan& plan, std::string&) {
    if (!o.hasValue || o.value.size() != kStatusLength)
        return false;
    onEeprom([status = o.value](EdidEeprom& e) { e.statusOverride = status; })(plan);
    return true;
}

}  // namespace

// The edid_cut range ends at 257. A read answer is 256 data bytes plus a 2-byte status, so even
// the largest cut drops the last status byte.
const OptionRows& edidOptions() {
    static const OptionRows rows = {
        choiceOption("edid", "",
                     {{"absent", onEeprom([](EdidEeprom& e) { e.present = false; }),
                       "no EEPROM on the cable: \"ER\" on read and write"},
                      {"protected", onEeprom([](EdidEeprom& e) { e.writeProtected = true; }),
                       "the EEPROM's write protection is on: \"ER\" on write"},
                      {"blank", onEeprom([](EdidEeprom& e) { e.image.fill(0xFF); }),
                       "the EEPROM holds 0xFF only (default: a simulated panel's EDID)"}}),
        valueOption("edid_file", "PATH", "the EEPROM holds this file (first 256 bytes, 0xFF after)",
                    "a file name", loadImage),
        numberOption("edid_cut", "N", "the ZIV falls silent after N bytes of its read answer",
                     {"a byte count", 0, static_cast<std::uint32_t>(kEdidEepromSize + 1)},
                     onEeprom([](EdidEeprom& e, std::uint32_t bytes) { e.readAnswerCut = bytes; })),
        flagOption("edid_noready", "the ZIV never answers the write command's ready byte",
                   onEeprom([](EdidEeprom& e) { e.readyByteMissing = true; })),
        flagOption("edid_nostatus", "the ZIV never answers the status after the written data",
                   onEeprom([](EdidEeprom& e) { e.writeStatusMissing = true; })),
        valueOption("edid_status", "XY", "the ZIV answers the status XY instead of OK or ER",
                    "two characters", readStatus),
    };
    return rows;
}

}  // namespace ziv::sim
