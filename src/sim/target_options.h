#pragma once
// The simulator options of each simulated target or firmware, as rows of the option kit
// (option_kit.h). sim_config.cpp lists them in its table of option groups.

#include "sim/option_kit.h"

namespace ziv::sim {

const OptionRows& bootloaderOptions();
const OptionRows& kb90Options();
const OptionRows& edidOptions();
const OptionRows& keyboardOptions();
const OptionRows& nuvJtagOptions();
const OptionRows& iteOptions();
const OptionRows& mecOptions();
const OptionRows& npceOptions();

}  // namespace ziv::sim
