#pragma once
#include <filesystem>

#include "cli/console.h"

namespace ziv::cli {

// The motherboard database a window would read: the working directory's, else the sample
// beside the program. One that is there but cannot be used is named with its reason on
// standard error, and the sample is taken, as for a missing one.
std::filesystem::path databaseFile(Console& console, const char* name);

}  // namespace ziv::cli
