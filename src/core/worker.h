#pragma once
// A window's worker thread. It belongs to its window: a new operation waits for the
// previous body to have returned, and the owner's destruction asks it to stop and joins it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ziv {

class WorkerThread {
public:
    using Body = std::function<void(std::stop_token)>;

    WorkerThread() = default;
    ~WorkerThread() { stopAndJoin(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a new thread (after joining a finished previous one). The body sees the
    // stop request through its token: the one way any window cancels its worker.
    void start(Body body) {
        join();
        running_ = true;
        thread_ = std::jthread([this, body = std::move(body)](std::stop_token stop) {
            body(stop);
            running_ = false;
        });
        enlist(this, thread_.get_stop_source());
    }
    bool running() const { return running_; }
    void requestStop() { thread_.request_stop(); }
    void join() {
        if (thread_.joinable())
            thread_.join();
        discharge(this);
    }
    void stopAndJoin() {
        requestStop();
        join();
    }

    // Asks every worker of the process to stop, now and whenever one starts later, as if
    // each window were closed: the console tool's answer to SIGINT and SIGTERM.
    static void stopEveryWorker();

private:
    static void enlist(const WorkerThread* worker, std::stop_source stop);
    static void discharge(const WorkerThread* worker);

    std::jthread thread_;
    std::atomic<bool> running_{false};
};

// A one-shot or repeating timer on its own thread, for views without an event loop (the
// console tool and the tests). The callback runs on the timer's thread.
class ThreadTimer {
public:
    ThreadTimer() = default;
    ~ThreadTimer() { stop(); }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    void start(std::chrono::milliseconds interval, std::function<void()> tick,
               bool repeat = false) {
        stop();
        std::lock_guard lock(mutex_);
        armed_ = true;
        thread_ = std::thread([this, interval, tick = std::move(tick), repeat] {
            std::unique_lock lock(mutex_);
            do {
                if (wake_.wait_for(lock, interval, [this] { return !armed_; }))
                    return;
                lock.unlock();
                tick();
                lock.lock();
            } while (repeat && armed_);
        });
    }
    // Safe to call from the tick itself: the thread is then joined by the next start, stop
    // or the destructor.
    void stop() {
        std::thread t;
        {
            std::lock_guard lock(mutex_);
            armed_ = false;
            wake_.notify_all();
            if (thread_.get_id() == std::this_thread::get_id())
                return;
            t = std::move(thread_);
        }
        if (t.joinable())
            t.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool armed_ = false;
};

}  // namespace ziv
