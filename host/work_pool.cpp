#include "work_pool.h"

#include <algorithm>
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

// A loop's number in the high half of loop_ and ticket_; its size, or the
// next iteration to claim, in the low half.
constexpr std::uint32_t generation_of(std::uint64_t word) {
    return static_cast<std::uint32_t>(word >> 32);
}
constexpr std::uint64_t low_of(std::uint64_t word) { return word & 0xffffffffu; }
constexpr std::uint64_t word_of(std::uint32_t generation, std::uint64_t low) {
    return (static_cast<std::uint64_t>(generation) << 32) | low;
}

}  // namespace

WorkPool::WorkPool(int threads) : threads_(std::max(threads, 1)) {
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

void WorkPool::wait_started() {
    if (starter_.joinable()) starter_.join();
}

WorkPool::~WorkPool() {
    if (!parallel_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    wait_started();
    for (std::thread &t : workers_) t.join();
}

// A claim succeeds only while the ticket still carries the loop's number,
// and its size is read from loop_ under that same number, so a worker late
// for one loop never takes an iteration of the next.  The loop and its body
// stay in place until every iteration claimed has finished (run() waits for
// that), so an iteration claimed is always run with its own loop's body.
void WorkPool::drain(std::uint32_t generation) {
    for (;;) {
        std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
        if (generation_of(ticket) != generation) return;
        const std::uint64_t loop = loop_.load(std::memory_order_acquire);
        if (generation_of(loop) != generation || low_of(ticket) >= low_of(loop)) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) continue;
        const std::size_t count = static_cast<std::size_t>(low_of(loop));
        (*body_.load(std::memory_order_acquire))(static_cast<std::size_t>(low_of(ticket)));
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

void WorkPool::work() {
    std::uint32_t seen = 0;
    const auto posted = [&] {
        return generation_of(ticket_.load(std::memory_order_acquire)) != seen ||
               stopping_.load(std::memory_order_acquire);
    };
    for (;;) {
        watch(posted);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, posted);
        }
        if (stopping_.load(std::memory_order_acquire)) return;
        seen = generation_of(ticket_.load(std::memory_order_acquire));
        drain(seen);
    }
}

void WorkPool::run(std::size_t count, const std::function<void(std::size_t)> &body) {
    if (!parallel_ || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    // a loop's size fits in half a word: a larger one runs as several
    constexpr std::size_t kLargest = 0xffffffffu;
    if (count > kLargest) {
        for (std::size_t from = 0; from < count; from += kLargest) {
            const std::size_t part = std::min(kLargest, count - from);
            run(part, [&](std::size_t i) { body(from + i); });
        }
        return;
    }
    // numbered from 1, also after wrapping around: a new worker has seen 0
    std::uint32_t generation = generation_of(ticket_.load(std::memory_order_relaxed)) + 1;
    if (generation == 0) generation = 1;
    {
        // under the lock: a worker about to sleep sees either the loop or
        // the notification
        std::lock_guard<std::mutex> lock(mutex_);
        body_.store(&body, std::memory_order_release);
        finished_.store(0, std::memory_order_release);
        loop_.store(word_of(generation, count), std::memory_order_release);
        ticket_.store(word_of(generation, 0), std::memory_order_release);
    }
    wake_.notify_all();
    drain(generation);
    const auto done = [&] { return finished_.load(std::memory_order_acquire) == count; };
    watch(done);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, done);
}

}  // namespace zavo_host
