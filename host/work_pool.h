// A fixed set of worker threads that run the iterations of a loop: the
// columns of one finite-difference Jacobian, or the starts of a multi-start
// fit.  Which thread runs an iteration never changes what it computes, so
// results are the same for every thread count.
//
// The loops of one local fit follow each other within an evaluation of the
// model (tens of microseconds), about what waking a sleeping thread costs on
// a loaded machine: a worker that ran out of iterations, and the caller
// waiting for the last of them, watch for a short while before they sleep.
// The workers are started by a thread of their own, so the caller goes on
// at once; a worker not yet running when a loop is posted takes what is
// left of it when it comes up.
#pragma once

#include <atomic>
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

    // Calls body(i) for every i in [0, count), on the workers and the
    // caller, and returns when all are done.  One loop at a time; body must
    // not throw.
    void run(std::size_t count, const std::function<void(std::size_t)> &body);

   private:
    void start(int workers);
    void work();
    void drain();

    bool parallel_ = false;
    std::thread starter_;               // starts workers_, then ends
    std::vector<std::thread> workers_;  // touched by starter_ alone until it is joined
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)> *body_ = nullptr;
    std::size_t count_ = 0, next_ = 0, finished_ = 0;
    // what is watched before sleeping: the loop's number, the iterations
    // done of it, and the stop
    std::atomic<unsigned long> generation_{0};
    std::atomic<std::size_t> finished_watch_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace zavo_host
