#include "sim/sim_config.h"

#include <charconv>
#include <vector>

#include "sim/firmware.h"
#include "sim/m88_bootloader.h"
#include "sim/target_options.h"

namespace ziv::sim {

namespace {

struct Options {
    std::uint32_t devices = 1;
    std::uint32_t zivIndex = 0;
    std::string identity = kDefaultIdentity;
    bool listFails = false;
    std::vector<std::uint32_t> noOpen;
    bool silent = false;
    bool junk = false;
    ZivSetup zivSetup;
};

using TargetOptionParser = bool (*)(const OptionText&, ZivSetup&, std::string&);
const TargetOptionParser kTargetOptionParsers[] = {
    parseBootloaderOption,
    parseKb90Option,
    parseEdidOption,
    parseKeyboardOption,
};

std::vector<std::string> splitOptions(const std::string& text) {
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

bool parseNumber(const std::string& s, std::uint32_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parseOption(const std::string& key, const std::string& value, bool hasValue, Options& o,
                 std::string& error) {
    auto number = [&](std::uint32_t& out) {
        if (hasValue && parseNumber(value, out))
            return true;
        error = "option '" + key + "' needs a whole number";
        return false;
    };
    if (key == "devices")
        return number(o.devices);
    if (key == "ziv")
        return number(o.zivIndex);
    if (key == "noopen") {
        std::uint32_t i = 0;
        if (!number(i))
            return false;
        o.noOpen.push_back(i);
        return true;
    }
    if (key == "identity") {
        if (!hasValue) {
            error = "option 'identity' needs a text";
            return false;
        }
        o.identity = unescapeIdentity(value);
        return true;
    }
    bool* flag = key == "listfail" ? &o.listFails
                 : key == "silent" ? &o.silent
                 : key == "junk"   ? &o.junk
                                   : nullptr;
    if (flag && !hasValue) {
        *flag = true;
        return true;
    }
    const OptionText option{key, value, hasValue};
    for (auto parse : kTargetOptionParsers) {
        if (parse(option, o.zivSetup, error))
            return error.empty();
    }
    error = "unknown simulator option '" + key + (hasValue ? "=" + value : "") + "'";
    return false;
}

std::vector<std::uint8_t> junkAnswer() {
    std::vector<std::uint8_t> junk;
    for (int i = 0; i < 40; ++i)
        junk.push_back(static_cast<std::uint8_t>(i % 3 ? 'A' + i % 26 : i));
    return junk;
}

}  // namespace

std::string unescapeIdentity(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
            out += c;
        }
    }
    return out;
}

bool buildSimulation(const std::string& text, SimSetup& setup, std::string& error) {
    Options o;
    for (const std::string& part : splitOptions(text)) {
        const auto eq = part.find('=');
        const bool hasValue = eq != std::string::npos;
        const std::string key = part.substr(0, eq);
        const std::string value = hasValue ? part.substr(eq + 1) : std::string();
        if (!parseOption(key, value, hasValue, o, error))
            return false;
    }
    if (o.devices > 0 && o.zivIndex >= o.devices) {
        error = "option 'ziv' must name one of the devices";
        return false;
    }
    setup.driver = std::make_shared<SimDriver>();
    setup.ziv.reset();
    setup.driver->setListFails(o.listFails);
    for (std::uint32_t i = 0; i < o.devices; ++i) {
        auto device = setup.driver->addDevice();
        if (i != o.zivIndex) {
            device->setPersonality(std::make_unique<SilentPersonality>());
            continue;
        }
        setup.ziv = device;
        if (o.silent)
            device->setPersonality(makeSilentZiv());
        else if (o.junk)
            device->setPersonality(makeFirmware(junkAnswer()));
        else
            device->setPersonality(makeFirmware(o.identity));
        for (const auto& apply : o.zivSetup) apply(*device);
    }
    for (std::uint32_t i : o.noOpen) setup.driver->setOpens(i, false);
    return true;
}

std::string simOptionsHelp() {
    return std::string(
               "Simulator options (comma-separated):\n"
               "  devices=N      FTDI devices on the machine (default 1; 0 = none)\n"
               "  ziv=I          index of the ZIV among them (default 0); the others stay silent\n"
               "  identity=TEXT  firmware identity the ZIV answers (default ENE_EDID_KB);\n"
               "                 \\r, \\n and \\xNN give control bytes\n"
               "  listfail       the FTDI device list cannot be obtained\n"
               "  noopen=I       device I refuses to open (held by another program)\n"
               "  silent         the ZIV answers nothing until its reset button starts the\n"
               "                 bootloader (see reset=)\n"
               "  junk           the ZIV answers 40 bytes with control characters\n") +
           bootloaderOptionsHelp() + kb90OptionsHelp() + edidOptionsHelp() + keyboardOptionsHelp();
}

}  // namespace ziv::sim
