#pragma once
// ziv-cli with its standard output and standard error apart, and its exit status.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/run_command.h"

namespace ziv::test {

struct SplitRun {
    std::string out;
    std::string err;
    int status = -1;
};

// `errFile` receives standard error on the way.
inline SplitRun runZivCliSplit(const std::string& args, const std::filesystem::path& errFile) {
    const CommandRun r =
        runCommand(std::string(ZIV_BIN_DIR) + "/ziv-cli " + args + " 2>'" + errFile.string() + "'");
    std::ifstream in(errFile, std::ios::binary);
    return {r.out, std::string(std::istreambuf_iterator<char>(in), {}), r.status};
}

}  // namespace ziv::test
