#pragma once
// Runs a program as a technician would from a shell: its standard output and exit status.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace ziv::test {

struct CommandRun {
    std::string out;
    int status = -1;
    bool has(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

inline CommandRun runCommand(const std::string& shellCommand) {
    CommandRun r;
    FILE* pipe = popen(shellCommand.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> chunk;
    while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
        r.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// ziv-cli from the build's program folder; standard error is dropped.
inline CommandRun runZivCli(const std::string& args) {
    return runCommand(std::string(ZIV_BIN_DIR) + "/ziv-cli " + args + " 2>/dev/null");
}

}  // namespace ziv::test
