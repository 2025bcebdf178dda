#pragma once
// A fixed set of threads that run submitted jobs in the order they came. Used to seal
// and open chunks on every core while the caller's thread reads and writes the files.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool(); // finishes the jobs already submitted, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // One thread per processor the system reports (at least 1, at most 16).
    static unsigned DefaultThreads();

    unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }
    void Submit(std::function<void()> job);
    // Runs the oldest job not yet taken on the calling thread; false when there is none.
    // A thread that waits for the jobs' results helps instead of idling, so the work goes
    // on even while the workers are not given a processor.
    bool RunPending();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
