#pragma once
// SIGINT and SIGTERM stop the running operation through its own failure path, as closing
// its window would (a read keeps its partial dump and names it), instead of killing the
// tool in the middle of a file. A second signal ends the tool at once.

#include <atomic>
#include <thread>

#include "cli/console.h"

namespace ziv::cli {

class SignalWatch {
public:
    // Blocks the two signals in this thread and every thread started after it: construct it
    // before anything starts a thread.
    explicit SignalWatch(Console& console);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    bool interrupted() const { return interrupted_.load(); }

private:
    std::atomic<bool> interrupted_{false};
    std::jthread watcher_;
};

}  // namespace ziv::cli
