/*
 * A watcher thread receives SIGINT and SIGTERM synchronously with sigtimedwait, after the
 * constructor has blocked them in the calling thread so that threads started later inherit the
 * mask. The first signal is reported on standard error and stops every worker, letting the
 * operation end through its own failure path. A second signal calls lastWords and leaves with
 * _exit and the failure status. The 100 ms wait makes the loop notice the destructor's stop
 * request even when no signal comes.
 */
#include "cli/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/worker.h"

namespace ziv::cli {

namespace {

// How often the watcher looks at its own stop request while no signal comes.
constexpr std::chrono::milliseconds kWatchTick{100};

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

SignalWatch::SignalWatch(Console& console, std::function<void()> lastWords) {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ =
        std::jthread([this, &console, set, lastWords = std::move(lastWords)](std::stop_token stop) {
            const timespec tick{0, std::chrono::nanoseconds(kWatchTick).count()};
            while (!stop.stop_requested()) {
                // A negative result means the wait timed out or was interrupted, and the loop goes
                // back to check for a stop request.
                const int signal = sigtimedwait(&set, nullptr, &tick);
                if (signal < 0)
                    continue;
                // exchange returns the previous value, so the first signal only sets the flag, and
                // each later one takes this branch.
                if (interrupted_.exchange(true)) {
                    if (lastWords)
                        lastWords();
                    _exit(kExitFailed);
                }
                console.reason(std::string("ziv-cli: interrupted by ") +
                               (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                               "; stopping the operation (again to quit at once)");
                WorkerThread::stopEveryWorker();
            }
        });
}

SignalWatch::~SignalWatch() {
    watcher_.request_stop();
    watcher_.join();
}

}  // namespace ziv::cli
