#include "sim/target_options.h"

namespace ziv::sim {

bool parseBootloaderOption(const OptionText&, ZivSetup&, std::string&) { return false; }

std::string bootloaderOptionsHelp() { return ""; }

}  // namespace ziv::sim
