/*
 * Workers share one queue guarded by mutex_ and take jobs from its front. Each job runs outside
 * the lock, so submitting and taking can go on meanwhile.
 */
#include "WorkerPool.h"

#include <algorithm>

WorkerPool::WorkerPool(unsigned threads) {
    // A request for zero threads becomes one, so there is always a worker to take submitted jobs.
    threads = std::max(1u, threads);
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { Run(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        t.join();
    }
}

unsigned WorkerPool::DefaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool WorkerPool::RunPending() {
    std::function<void()> job;
    {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) {
            return false;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    job();
    return true;
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // This is reached only when stopping or when jobs are queued. A worker leaves only
            // once the queue is empty, which is how the destructor lets pending jobs finish before
            // joining.
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}
