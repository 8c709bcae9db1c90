#include "sim/target_options.h"

namespace ziv::sim {

bool parseEdidOption(const OptionText&, ZivSetup&, std::string&) { return false; }

std::string edidOptionsHelp() { return ""; }

}  // namespace ziv::sim
