/*
 * Keeps a process-wide roll of the running workers' stop sources under one mutex, so
 * stopEveryWorker can reach them all: start enlists a worker and join discharges it.
 */
#include "core/worker.h"

#include <map>

#include "link/programmer_link.h"

namespace ziv {

namespace {

struct Roll {
    std::mutex mutex;
    std::map<const WorkerThread*, std::stop_source> running;
    // Once set, it stays set, and enlist stops each later worker at once, so a worker started
    // after the request still sees it.
    bool everyStopped = false;
};

Roll& roll() {
    static Roll r;
    return r;
}

}  // namespace

void WorkerThread::stopEveryWorker() {
    Roll& r = roll();
    std::lock_guard lock(r.mutex);
    r.everyStopped = true;
    // The logic's own waits on the ZIV, outside any worker, end as well.
    stopEveryLink();
    for (auto& [worker, stop] : r.running) stop.request_stop();
}

void WorkerThread::enlist(const WorkerThread* worker, std::stop_source stop) {
    Roll& r = roll();
    std::lock_guard lock(r.mutex);
    if (r.everyStopped)
        stop.request_stop();
    r.running[worker] = std::move(stop);
}

void WorkerThread::discharge(const WorkerThread* worker) {
    Roll& r = roll();
    std::lock_guard lock(r.mutex);
    r.running.erase(worker);
}

}  // namespace ziv
