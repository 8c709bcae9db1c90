#pragma once
// A ziv-sim process for end-to-end tests: it serves a simulated ZIV on a pseudo-terminal
// and prints the terminal's path as its first line.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ziv::test {

// One ziv-sim process with its standard input and output on pipes. The destructor ends it
// (SIGTERM, then SIGKILL) and reaps it, so no process outlives a test; with --until-eof it
// also ends should the test process die.
class ZivSimProcess {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kStartBound{10000};  // until the path is printed
    static constexpr std::chrono::milliseconds kExitBound{5000};    // until it has ended

    ZivSimProcess(std::vector<std::string> args, bool untilEof = true) {
        const std::string program = std::string(ZIV_BIN_DIR) + "/ziv-sim";
        args.insert(args.begin(), program);
        if (untilEof)
            args.insert(args.begin() + 1, "--until-eof");
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~ZivSimProcess() {
        closeInput();
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
        if (!waitExit(kExitBound)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
    }
    ZivSimProcess(const ZivSimProcess&) = delete;
    ZivSimProcess& operator=(const ZivSimProcess&) = delete;

    // The first line of standard output: the pseudo-terminal's path.
    std::string firstLine() {
        std::string text = readOutput(kStartBound, true);
        return text.substr(0, text.find('\n'));
    }
    // Everything the process writes until it closes its output or `bound` passes.
    std::string allOutput(std::chrono::milliseconds bound) { return readOutput(bound, false); }

    void closeInput() {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    void signal(int sig) {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }

    // True once the process has ended within `bound`; its status is then in exitStatus().
    bool waitExit(std::chrono::milliseconds bound) {
        if (pid_ <= 0)
            return true;
        const auto deadline = Clock::now() + bound;
        for (;;) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int exitStatus() const { return status_; }

private:
    std::string readOutput(std::chrono::milliseconds bound, bool oneLine) {
        std::string text;
        const auto deadline = Clock::now() + bound;
        while (output_ >= 0 && Clock::now() < deadline) {
            if (oneLine && text.find('\n') != std::string::npos)
                break;
            pollfd p{output_, POLLIN, 0};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            std::array<char, 256> buf{};
            const ssize_t n = ::read(output_, buf.data(), buf.size());
            if (n <= 0)
                break;
            text.append(buf.data(), static_cast<std::size_t>(n));
        }
        return text;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int status_ = -1;
};

}  // namespace ziv::test
