// A fixed set of worker threads that run the iterations of a loop: the
// columns of one finite-difference Jacobian, or the starts of a multi-start
// fit.  Which thread runs an iteration never changes what it computes, so
// results are the same for every thread count.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zavo_host {

class WorkPool {
   public:
    // `threads` counts the calling thread: 1 runs everything on the caller.
    explicit WorkPool(int threads);
    ~WorkPool();
    WorkPool(const WorkPool &) = delete;
    WorkPool &operator=(const WorkPool &) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls body(i) for every i in [0, count), on the workers and the
    // caller, and returns when all are done.  One loop at a time; body must
    // not throw.
    void run(std::size_t count, const std::function<void(std::size_t)> &body);

   private:
    void work();
    void drain();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)> *body_ = nullptr;
    std::size_t count_ = 0, next_ = 0, finished_ = 0;
    unsigned long generation_ = 0;
    bool stopping_ = false;
};

}  // namespace zavo_host
