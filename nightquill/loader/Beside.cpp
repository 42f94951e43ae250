/*
 * Runs jobs on one worker thread through a shared mutex and condition variable: Start stores the
 * job and sets busy_, Run takes it and runs it, then clears busy_ for Wait. The destructor sets
 * stop_, and Run returns at its next wake.
 */
#include "Beside.h"

#include <utility>

namespace nq::loader {

Beside::Beside() : thread_([this] { Run(); }) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return running_; });
}

Beside::~Beside() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Beside::Start(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        busy_ = true;
    }
    wake_.notify_all();
}

void Beside::Wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !busy_; });
}

void Beside::Run() {
    std::unique_lock lock(mutex_);
    running_ = true;
    wake_.notify_all();
    for (;;) {
        // One condition variable serves every wait, so each predicate rechecks its own flag.
        wake_.wait(lock, [this] { return stop_ || busy_; });
        if (stop_)
            return;
        std::function<void()> job = std::move(job_);
        // Unlocked while the job runs, so Wait can take the mutex and sleep on wake_.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        wake_.notify_all();
    }
}

} // namespace nq::loader
