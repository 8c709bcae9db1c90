// ziv-sim: serves one simulated ZIV on a pseudo-terminal, so that the serial backend (and
// with it the programs, through ZIV_DRIVER=serial:PATH) reaches the simulated ZIV through
// the operating system's own tty layer. The first line on standard output is the path.

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "link/programmer_link.h"
#include "sim/sim_config.h"

namespace {

using namespace std::chrono_literals;
using ziv::sim::SimZiv;

// How long one pump step waits before it looks at the stop flag again.
constexpr auto kPumpStep = 100ms;
// The pump reads only what is queued, so this timeout is never waited out; it is long so a
// read can never come back short by accident.
constexpr std::uint32_t kSimReadTimeoutMs = 5000;
constexpr std::size_t kPumpChunk = 4096;

constexpr char kUsage[] =
    "Usage: ziv-sim [--until-eof] [--sim OPTIONS | OPTIONS...]\n"
    "Serves one simulated ZIV on a pseudo-terminal and prints its path as the first line.\n"
    "Runs until SIGINT or SIGTERM, or, with --until-eof, until standard input ends.\n"
    "Example: ziv-sim identity=NPCE, then ZIV_DRIVER=serial:/dev/pts/N ziv-cli identify\n\n";

struct Arguments {
    std::string simOptions;
    bool untilEof = false;
    bool help = false;
};

bool parseArguments(int argc, char** argv, Arguments& args, std::string& error) {
    auto addOptions = [&args](std::string_view text) {
        if (!args.simOptions.empty())
            args.simOptions += ',';
        args.simOptions += text;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            args.help = true;
        } else if (arg == "--until-eof") {
            args.untilEof = true;
        } else if (arg == "--sim") {
            if (i + 1 >= argc) {
                error = "--sim needs the simulator options";
                return false;
            }
            addOptions(argv[++i]);
        } else if (arg.starts_with("--sim=")) {
            addOptions(arg.substr(6));
        } else if (arg.starts_with("-")) {
            error = "unknown argument '" + std::string(arg) + "'";
            return false;
        } else {
            addOptions(arg);
        }
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The master side, raw, with the slave held open by ourselves: without any slave open the
// master reports a hang-up, and clients may then come and go.
struct PseudoTerminal {
    FileDescriptor master;
    FileDescriptor keptSlave;
    std::string slavePath;
};

bool openPseudoTerminal(PseudoTerminal& pty, std::string& error) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    pty.master.reset(master);
    std::array<char, 128> name{};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name.data(), name.size()) != 0) {
        error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
        return false;
    }
    // Raw on the master side: no echo of the ZIV's answers back to it, no line editing.
    termios t{};
    if (::tcgetattr(master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }
    pty.slavePath = name.data();
    const int slave = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = "open " + pty.slavePath + ": " + std::strerror(errno);
        return false;
    }
    pty.keptSlave.reset(slave);
    return true;
}

// Carries bytes both ways between the pseudo-terminal and the simulated ZIV, one thread per
// direction so neither waits on the other.
class Pump {
public:
    Pump(int master, SimZiv& ziv) : master_(master), ziv_(ziv) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            wakeRead_ = fds[0];
            wakeWrite_ = fds[1];
        }
        toZiv_ = std::thread([this] { carryToZiv(); });
        fromZiv_ = std::thread([this] { carryFromZiv(); });
    }
    ~Pump() {
        stop_ = true;
        if (wakeWrite_ >= 0) {
            const char byte = 0;
            [[maybe_unused]] const auto n = ::write(wakeWrite_, &byte, 1);
        }
        toZiv_.join();
        fromZiv_.join();
        if (wakeRead_ >= 0)
            ::close(wakeRead_);
        if (wakeWrite_ >= 0)
            ::close(wakeWrite_);
    }
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;

private:
    void carryToZiv() {
        std::array<std::uint8_t, kPumpChunk> buf{};
        while (!stop_) {
            std::array<pollfd, 2> fds{{{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
            const int r = ::poll(fds.data(), fds.size(), static_cast<int>(kPumpStep.count()));
            if (r <= 0)
                continue;
            if (fds[1].revents)
                break;
            const ssize_t n = ::read(master_, buf.data(), buf.size());
            if (n > 0) {
                ziv_.write(buf.data(), static_cast<std::uint32_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // Cannot happen while we hold the slave; a pause keeps it from spinning.
                std::this_thread::sleep_for(kPumpStep);
            }
        }
    }

    void carryFromZiv() {
        std::array<std::uint8_t, kPumpChunk> buf{};
        while (!stop_) {
            if (!ziv_.waitForQueued(
                    1, std::chrono::duration_cast<std::chrono::milliseconds>(kPumpStep)))
                continue;
            // A SimZiv read waits for its read timeout when fewer bytes are there, so only
            // what is already queued is asked for.
            const std::uint32_t want =
                std::min<std::uint32_t>(ziv_.queued(), static_cast<std::uint32_t>(buf.size()));
            const std::uint32_t got = ziv_.read(buf.data(), want);
            writeToMaster(buf.data(), got);
        }
    }

    void writeToMaster(const std::uint8_t* data, std::size_t count) {
        std::size_t done = 0;
        while (done < count && !stop_) {
            const ssize_t n = ::write(master_, data + done, count - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            // The client is not reading and the tty's buffer is full.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(kPumpStep.count()));
        }
    }

    int master_;
    SimZiv& ziv_;
    std::atomic<bool> stop_{false};
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread toZiv_;
    std::thread fromZiv_;
};

// Blocks until SIGINT or SIGTERM, or (with `untilEof`) until standard input ends. The
// signals must already be blocked in every thread.
void waitForStop(const sigset_t& stopSignals, bool untilEof) {
    FileDescriptor signals(::signalfd(-1, &stopSignals, SFD_CLOEXEC));
    std::array<pollfd, 2> fds{{{signals.get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    const nfds_t watched = untilEof ? 2 : 1;
    for (;;) {
        const int r = ::poll(fds.data(), watched, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return;
        if (fds[0].revents)
            return;
        if (fds[1].revents) {
            std::array<char, 256> discard{};
            const ssize_t n = ::read(STDIN_FILENO, discard.data(), discard.size());
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return;
        }
    }
}

void prepareZiv(SimZiv& ziv) {
    ziv.tryOpen();
    // The client's line settings do not cross a pseudo-terminal; the ZIV gets the ones the
    // programs use.
    ziv.applySettings([](ziv::sim::LinkSettings& s) {
        s.baudRate = ziv::link_settings::kBaudRate;
        s.wordLength = ziv::link_settings::kWordLength;
        s.stopBits = static_cast<std::uint8_t>(ziv::link_settings::kStopBits);
        s.parity = static_cast<std::uint8_t>(ziv::link_settings::kParity);
        s.readTimeoutMs = kSimReadTimeoutMs;
        s.writeTimeoutMs = kSimReadTimeoutMs;
    });
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    std::string error;
    if (!parseArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "ziv-sim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (args.help) {
        std::fputs(kUsage, stdout);
        std::fputs(ziv::sim::simOptionsHelp().c_str(), stdout);
        return 0;
    }
    ziv::sim::SimSetup setup;
    if (!ziv::sim::buildSimulation(args.simOptions, setup, error)) {
        std::fprintf(stderr, "ziv-sim: %s\n", error.c_str());
        return 2;
    }
    if (!setup.ziv) {
        std::fputs("ziv-sim: the options leave no ZIV to serve\n", stderr);
        return 2;
    }

    // Blocked before any thread starts, so only waitForStop() receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PseudoTerminal pty;
    if (!openPseudoTerminal(pty, error)) {
        std::fprintf(stderr, "ziv-sim: %s\n", error.c_str());
        return 1;
    }
    prepareZiv(*setup.ziv);
    {
        Pump pump(pty.master.get(), *setup.ziv);
        std::printf("%s\n", pty.slavePath.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "ziv-sim: %s on %s\n", setup.ziv->personalityName().c_str(),
                     pty.slavePath.c_str());
        waitForStop(stopSignals, args.untilEof);
    }
    setup.ziv->close();
    return 0;
}
