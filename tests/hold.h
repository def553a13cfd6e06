// Holds one thread between two steps of lock-free code until the test lets
// it go, so that a test forces the interleaving it is about instead of
// hoping that a stress loop hits it.
#ifndef DELAYGATE_TESTS_HOLD_H
#define DELAYGATE_TESTS_HOLD_H

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

class Hold {
public:
    // The `nth` call of Point() (1 for the first) made by thread `who`
    // waits there until Release().
    void Arm(std::thread::id who, int nth) {
        const std::lock_guard<std::mutex> lock(mutex_);
        who_ = who;
        remaining_ = nth;
        held_ = false;
        released_ = false;
    }

    // Called from the code under test at the step to hold.
    void Point() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (std::this_thread::get_id() != who_ || remaining_ == 0 || --remaining_ != 0) {
            return;
        }
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }

    // Waits until the chosen thread is held; false if it did not get there
    // within a generous time (a broken test, not a slow machine).
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
    }

    void Release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id who_;
    int remaining_ = 0;
    bool held_ = false;
    bool released_ = false;
};

// Starts a thread that runs f and is held at its `nth` call of
// hold.Point(); returns once it is held there.
template <typename F>
std::thread StartHeld(Hold& hold, int nth, F f) {
    std::promise<void> go;
    std::future<void> ready = go.get_future();
    std::thread thread([f, ready = std::move(ready)]() mutable {
        ready.wait();
        f();
    });
    hold.Arm(thread.get_id(), nth);
    go.set_value();
    if (!hold.WaitHeld()) {
        hold.Release();
        thread.join();
        throw std::runtime_error("the thread never reached the point it was to be held at");
    }
    return thread;
}

#endif
