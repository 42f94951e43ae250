// A second thread for the loader's work on one file. It is made once, with
// the process, before the loader is confined (its system call filter refuses
// making threads), and runs one job at a time for the thread that gives it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace nq::loader {

class Beside {
  public:
    // Returns once the thread waits for its first job: a thread still
    // starting could be cut short by the limits and the filter that follow.
    Beside();
    ~Beside();
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    // Runs `job` on the thread; the one before must have been waited for.
    void Start(std::function<void()> job);
    // Waits for the job started last to end (at once when there is none).
    void Wait();

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool busy_ = false;
    bool stop_ = false;
    bool running_ = false;
    std::thread thread_; // last: it starts once the fields above are made
};

} // namespace nq::loader
