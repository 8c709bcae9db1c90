#include <charconv>
#include <fstream>
#include <iterator>

#include "sim/edid_eeprom.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

using Change = void (*)(EdidEeprom&);

struct FlagOption {
    const char* key;
    const char* value;  // null: the option takes no value
    Change change;
};

// clang-format off
const FlagOption kFlagOptions[] = {
    {"edid",          "absent",    [](EdidEeprom& e) { e.present = false; }},
    {"edid",          "protected", [](EdidEeprom& e) { e.writeProtected = true; }},
    {"edid",          "blank",     [](EdidEeprom& e) { e.image.fill(0xFF); }},
    {"edid_noready",  nullptr,     [](EdidEeprom& e) { e.readyByteMissing = true; }},
    {"edid_nostatus", nullptr,     [](EdidEeprom& e) { e.writeStatusMissing = true; }},
};
// clang-format on

void queue(ZivSetup& setup, std::function<void(EdidEeprom&)> change) {
    setup.push_back(
        [change = std::move(change)](SimZiv& ziv) { change(ziv.target<EdidEeprom>()); });
}

bool parseCount(const std::string& text, std::size_t& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

bool loadImage(const std::string& path, EdidImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "option 'edid_file': cannot open '" + path + "'";
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    image.fill(0xFF);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    return true;
}

}  // namespace

bool parseEdidOption(const OptionText& o, ZivSetup& setup, std::string& error) {
    for (const auto& flag : kFlagOptions) {
        if (o.key != flag.key)
            continue;
        const bool matches = flag.value ? o.hasValue && o.value == flag.value : !o.hasValue;
        if (matches) {
            queue(setup, flag.change);
            return true;
        }
    }
    if (o.key == "edid") {
        error = "option 'edid' takes absent, protected or blank";
        return true;
    }
    if (o.key == "edid_cut") {
        std::size_t bytes = 0;
        if (!o.hasValue || !parseCount(o.value, bytes) || bytes > kEdidEepromSize + 1) {
            error = "option 'edid_cut' needs a byte count from 0 to 257";
            return true;
        }
        queue(setup, [bytes](EdidEeprom& e) { e.readAnswerCut = bytes; });
        return true;
    }
    if (o.key == "edid_status") {
        if (!o.hasValue || o.value.size() != 2) {
            error = "option 'edid_status' needs two characters";
            return true;
        }
        queue(setup, [status = o.value](EdidEeprom& e) { e.statusOverride = status; });
        return true;
    }
    if (o.key == "edid_file") {
        EdidImage image{};
        if (!o.hasValue || !loadImage(o.value, image, error)) {
            if (error.empty())
                error = "option 'edid_file' needs a file name";
            return true;
        }
        queue(setup, [image](EdidEeprom& e) { e.image = image; });
        return true;
    }
    return false;
}

std::string edidOptionsHelp() {
    return "EDID EEPROM (ENE_EDID_KB firmware):\n"
           "  edid=absent    no EEPROM on the cable: \"ER\" on read and write\n"
           "  edid=protected the EEPROM's write protection is on: \"ER\" on write\n"
           "  edid=blank     the EEPROM holds 0xFF only (default: a simulated panel's EDID)\n"
           "  edid_file=PATH the EEPROM holds this file (first 256 bytes, 0xFF after)\n"
           "  edid_cut=N     the ZIV falls silent after N bytes of its read answer\n"
           "  edid_noready   the ZIV never answers the write command's ready byte\n"
           "  edid_nostatus  the ZIV never answers the status after the written data\n"
           "  edid_status=XY the ZIV answers the status XY instead of OK or ER\n";
}

}  // namespace ziv::sim
