#include "work_pool.h"

#include <chrono>
#include <system_error>

#include "interrupt.h"

namespace zavo_host {
namespace {

// how long a thread watches before it sleeps
constexpr std::chrono::microseconds kWatch{200};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Calls ready() until it is true or kWatch has passed.
template <class Ready>
void watch(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (unsigned spin = 1; !ready(); ++spin) {
        relax();
        if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) return;
    }
}

}  // namespace

WorkPool::WorkPool(int threads) {
    if (threads <= 1) return;
    // the workers leave SIGINT and SIGTERM to the thread that waits for them
    // (interrupt.h); they inherit the mask from the starter, which inherits
    // it from here
    SignalsBlocked blocked;
    try {
        starter_ = std::thread([this, threads] { start(threads - 1); });
        parallel_ = true;
    } catch (const std::system_error &) {
        // no thread: everything on the caller, with the same results
    }
}

// A thread the system refuses leaves fewer workers, never a failure: which
// thread runs an iteration does not change its result.
void WorkPool::start(int workers) {
    for (int t = 0; t < workers && !stopping_.load(std::memory_order_acquire); ++t) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break;
        }
    }
}

WorkPool::~WorkPool() {
    if (!parallel_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    starter_.join();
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
        if (++finished_ == count_) {
            finished_watch_.store(finished_, std::memory_order_release);
            done_.notify_all();
        }
    }
}

void WorkPool::work() {
    unsigned long seen = 0;
    for (;;) {
        watch([&] {
            return generation_.load(std::memory_order_acquire) != seen ||
                   stopping_.load(std::memory_order_acquire);
        });
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_.load() || generation_.load() != seen; });
            if (stopping_.load()) return;
            seen = generation_.load();
        }
        drain();
    }
}

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)> &body) {
    if (!parallel_ || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        body_ = &body;
        count_ = count;
        next_ = 0;
        finished_ = 0;
        finished_watch_.store(0, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    drain();
    watch([&] { return finished_watch_.load(std::memory_order_acquire) == count; });
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == count_; });
    body_ = nullptr;
    count_ = 0;
}

}  // namespace zavo_host
