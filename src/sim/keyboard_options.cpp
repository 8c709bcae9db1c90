#include "sim/target_options.h"

namespace ziv::sim {

bool parseKeyboardOption(const OptionText&, ZivSetup&, std::string&) { return false; }

std::string keyboardOptionsHelp() { return ""; }

}  // namespace ziv::sim
