#pragma once
// Simulator options that belong to one simulated target or firmware. Each parser returns
// true when it knows the key; it then either sets `error` or queues the set-up of the ZIV.

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_ziv.h"

namespace ziv::sim {

using ZivSetup = std::vector<std::function<void(SimZiv&)>>;

struct OptionText {
    std::string key;
    std::string value;
    bool hasValue;
};

bool parseBootloaderOption(const OptionText& option, ZivSetup& setup, std::string& error);
bool parseKb90Option(const OptionText& option, ZivSetup& setup, std::string& error);
bool parseEdidOption(const OptionText& option, ZivSetup& setup, std::string& error);
bool parseKeyboardOption(const OptionText& option, ZivSetup& setup, std::string& error);

// Help lines for each parser's options ("  key=VALUE   what it does\n" per option).
std::string bootloaderOptionsHelp();
std::string kb90OptionsHelp();
std::string edidOptionsHelp();
std::string keyboardOptionsHelp();

}  // namespace ziv::sim
