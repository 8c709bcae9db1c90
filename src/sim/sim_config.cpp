/*
 * Turns a comma- or semicolon-separated option string into a simulated machine. buildSimulation
 * splits the text and gives each part to the first row with a matching key, searching the groups
 * in kOptionGroups order. Everything is collected in a SimPlan. Only after every part has been
 * read and the ZIV index checked are the driver, the devices and the ZIV's firmware created. The
 * target changes queued by the options are then replayed on the ZIV. The same group table feeds
 * the help, which then lists the firmware table.
 */
#include "sim/sim_config.h"

#include <charconv>
#include <vector>

#include "sim/firmware.h"
#include "sim/m88_bootloader.h"
#include "sim/option_kit.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

// More FTDI bridges than a bench's USB hubs would hold; each one costs the simulator memory.
constexpr std::uint32_t kMostDevices = 32;

// These rows set SimPlan fields directly instead of queuing a target change, since they decide how
// the machine itself is built.
const OptionRows& machineOptions() {
    static const OptionRows rows = {
        numberOption("devices", "N", "FTDI devices on the machine (default 1; 0 = none)",
                     {"a whole number", 0, kMostDevices},
                     [](SimPlan& p, std::uint32_t n) { p.devices = n; }),
        numberOption("ziv", "I", "index of the ZIV among them (default 0); the others stay silent",
                     {"a whole number", 0, kMostDevices - 1},
                     [](SimPlan& p, std::uint32_t i) { p.zivIndex = i; }),
        valueOption("identity", "TEXT",
                    "firmware identity the ZIV answers (default ENE_EDID_KB);\n\\r, \\n and "
                    "\\xNN give control bytes",
                    "a text",
                    [](const OptionText& o, SimPlan& p, std::string&) {
                        // Without a value this returns false with `error` left empty, so the row
                        // reports "option 'identity' needs a text".
                        if (!o.hasValue)
                            return false;
                        p.identity = unescapeIdentity(o.value);
                        return true;
                    }),
        flagOption("listfail", "the FTDI device list cannot be obtained",
                   [](SimPlan& p) { p.listFails = true; }),
        numberOption("noopen", "I", "device I refuses to open (held by another program)",
                     {"a whole number", 0, kMostDevices - 1},
                     [](SimPlan& p, std::uint32_t i) { p.noOpen.push_back(i); }),
        flagOption("silent",
                   "the ZIV answers nothing until its reset button starts the\nbootloader "
                   "(see reset=)",
                   [](SimPlan& p) { p.silent = true; }),
        flagOption("junk", "the ZIV answers 40 bytes with control characters",
                   [](SimPlan& p) { p.junk = true; }),
    };
    return rows;
}

// Each family adds one row with its options (target_options.h). A key is looked up in this
// order; the help lists the groups in it.
// clang-format off
const OptionGroup kOptionGroups[] = {
    {"Simulator options (comma-separated):", machineOptions},
    {"", bootloaderOptions},
    {"", kb90Options},
    {"EDID EEPROM (ENE_EDID_KB firmware):", edidOptions},
    {"Keyboard matrix (ENE_EDID_KB firmware; times in ms after the first scan request):",
     keyboardOptions},
    {"Nuvoton EC over JTAG (EPM240 or NPCE firmware):", nuvJtagOptions},
    {"ITE controller (identity=ITE2):", iteOptions},
    {"MEC16xx (V42 and version-3 firmwares):", mecOptions},
    {"NPCE flash (NPCE firmware, identity=NPCE; the ZENTAB board: zentab=):", npceOptions},
};
// clang-format on

std::vector<std::string> splitOptions(const std::string& text) {
    // Both ',' and ';' separate parts. Empty parts from doubled or trailing separators are
    // dropped, so "silent,,junk;" gives two parts. Spaces are kept, so " junk" matches no key.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == ',' || c == ';') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

const OptionRow* rowFor(const std::string& key) {
    // The first match in group order wins, so a key repeated in a later group would never be
    // reached.
    for (const OptionGroup& group : kOptionGroups) {
        for (const OptionRow& row : group.rows()) {
            if (row.key == key)
                return &row;
        }
    }
    return nullptr;
}

bool applyOption(const std::string& text, SimPlan& plan, std::string& error) {
    // The key ends at the first '=': "identity=a=b" gives the value "a=b". "junk=" has a value, an
    // empty one, which a flag refuses.
    const auto eq = text.find('=');
    const bool hasValue = eq != std::string::npos;
    const OptionText option{text.substr(0, eq), hasValue ? text.substr(eq + 1) : std::string(),
                            hasValue};
    const OptionRow* row = rowFor(option.key);
    if (!row) {
        // The error quotes the whole part, value included.
        error = "unknown simulator option '" + text + "'";
        return false;
    }
    return row->apply(option, plan, error);
}

std::vector<std::uint8_t> junkAnswer() {
    std::vector<std::uint8_t> junk;
    // Every third byte (i = 0, 3, 6, ...) is i itself, a control byte below 40. The others are
    // letters: i=1 gives 'B', i=2 'C', i=4 'E'.
    for (int i = 0; i < 40; ++i)
        junk.push_back(static_cast<std::uint8_t>(i % 3 ? 'A' + i % 26 : i));
    return junk;
}

}  // namespace

std::string unescapeIdentity(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Ordinary characters are copied as they are, and so is a backslash that is the last
        // character.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 'x' && i + 2 < text.size()) {
            std::uint32_t v = 0;
            auto [p, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
            if (ec == std::errc() && p == text.data() + i + 3) {
                out += static_cast<char>(v);
                i += 2;
            } else {
                out += "\\x";
            }
        } else {
            // Any other escaped character stands for itself: "\\" gives one backslash, and "\q"
            // gives "q".
            out += c;
        }
    }
    return out;
}

bool buildSimulation(const std::string& text, SimSetup& setup, std::string& error) {
    SimPlan plan;
    // Set before the options are read, so an identity= option overrides it.
    plan.identity = kDefaultIdentity;
    for (const std::string& part : splitOptions(text)) {
        // The first bad option stops the build before anything is created, so `setup` is left as
        // it was.
        if (!applyOption(part, plan, error))
            return false;
    }
    // With devices=0 the index goes unchecked: no device is created, and setup.ziv stays empty
    // after the reset below.
    if (plan.devices > 0 && plan.zivIndex >= plan.devices) {
        error = "option 'ziv' must name one of the devices";
        return false;
    }
    setup.driver = std::make_shared<SimDriver>();
    // Cleared so that a ZIV from an earlier setup does not survive a plan without one.
    setup.ziv.reset();
    setup.driver->setListFails(plan.listFails);
    for (std::uint32_t i = 0; i < plan.devices; ++i) {
        auto device = setup.driver->addDevice();
        if (i != plan.zivIndex) {
            device->setPersonality(std::make_unique<SilentPersonality>());
            continue;
        }
        setup.ziv = device;
        // silent wins over junk, and junk wins over the identity.
        if (plan.silent)
            device->setPersonality(makeSilentZiv());
        else if (plan.junk)
            device->setPersonality(makeFirmware(junkAnswer()));
        else
            device->setPersonality(makeFirmware(plan.identity));
        // The queued changes run after the personality is set, in option order, so a later change
        // to the same field overwrites an earlier one.
        for (const auto& apply : plan.zivSetup) apply(*device);
    }
    // Applied once every device exists. A repeated noopen adds another refused device.
    for (std::uint32_t i : plan.noOpen) setup.driver->setOpens(i, false);
    return true;
}

std::span<const OptionGroup> optionGroups() {
    return kOptionGroups;
}

std::string simOptionsHelp() {
    std::string text;
    for (const OptionGroup& group : kOptionGroups) text += optionsHelp(group.heading, group.rows());
    text += "Firmware by identity (the first word the identity contains):\n";
    for (const FirmwareRow& row : firmwareTable()) text += helpEntry({row.identityWord, row.help});
    // A closing entry covers identities whose words match no row of the firmware table.
    return text + helpEntry({"(any other)", "answers the identity request and '?' only"});
}

}  // namespace ziv::sim
