#include "work_pool.h"

#include <system_error>

#include "interrupt.h"

namespace zavo_host {

WorkPool::WorkPool(int threads) {
    // the workers leave SIGINT and SIGTERM to the thread that waits for them
    // (interrupt.h)
    SignalsBlocked blocked;
    // a thread the system refuses leaves fewer workers, never a failure:
    // which thread runs an iteration does not change its result
    for (int t = 1; t < threads; ++t) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break;
        }
    }
}

WorkPool::~WorkPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : workers_) t.join();
}

// Takes iterations of the current loop until none is left.
void WorkPool::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_ < count_) {
        const std::size_t i = next_++;
        const std::function<void(std::size_t)> &body = *body_;
        lock.unlock();
        body(i);
        lock.lock();
        if (++finished_ == count_) done_.notify_all();
    }
}

void WorkPool::work() {
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        drain();
    }
}

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)> &body) {
    if (workers_.empty() || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        body_ = &body;
        count_ = count;
        next_ = 0;
        finished_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    drain();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == count_; });
    body_ = nullptr;
    count_ = 0;
}

}  // namespace zavo_host
