#pragma once
// Runs a program as a technician would from a shell: its standard output and exit status.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>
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

// ziv-cli's output split at its result line, the last one of every operation.
struct ResultSplit {
    std::string body;    // every line before it, each with its newline
    std::string result;  // without its newline; empty when the output has no line at all
};

inline ResultSplit splitResultLine(const std::string& out) {
    if (out.empty() || out.back() != '\n')
        return {out, ""};
    const auto start = out.size() < 2 ? std::string::npos : out.rfind('\n', out.size() - 2);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return {out.substr(0, from), out.substr(from, out.size() - 1 - from)};
}

// "result: " + `whatAndOutcome` (with the file, if any), then the elapsed time, which varies.
inline bool isResultLine(const std::string& line, const std::string& whatAndOutcome) {
    const std::string prefix = "result: " + whatAndOutcome;
    return line.starts_with(prefix) &&
           std::regex_match(line.substr(prefix.size()), std::regex(", [0-9]+\\.[0-9] s"));
}

}  // namespace ziv::test
