#pragma once
// SIGINT and SIGTERM stop the running operation through its own failure path, as closing
// its window would (a read keeps its partial dump and names it), instead of killing the
// tool in the middle of a file. A second signal ends the tool at once, after its result line.

#include <atomic>
#include <functional>
#include <thread>

#include "cli/console.h"

namespace ziv::cli {

class SignalWatch {
public:
    // Blocks the two signals in this thread and every thread started after it: construct it
    // before anything starts a thread. `lastWords` prints the result line of a second signal.
    SignalWatch(Console& console, std::function<void()> lastWords);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    bool interrupted() const { return interrupted_.load(); }

private:
    std::atomic<bool> interrupted_{false};
    std::jthread watcher_;
};

}  // namespace ziv::cli
