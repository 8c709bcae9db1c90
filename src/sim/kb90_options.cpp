#include "sim/target_options.h"

namespace ziv::sim {

bool parseKb90Option(const OptionText&, ZivSetup&, std::string&) { return false; }

std::string kb90OptionsHelp() { return ""; }

}  // namespace ziv::sim
