// A fixed set of worker threads that run the iterations of a loop: the
// columns of one finite-difference Jacobian, or the starts of a multi-start
// fit.  Which thread runs an iteration never changes what it computes, so
// results are the same for every thread count.
//
// The loops of one local fit follow each other within an evaluation of the
// model (tens of microseconds), about what waking a sleeping thread costs on
// a loaded machine: a worker that ran out of iterations, and the caller
// waiting for the last of them, watch for a short while before they sleep,
// and the iterations are claimed without a lock (a contended one puts the
// losers to sleep in the kernel, and the loop is over before they wake).
// The workers are started by a thread of their own, so the caller goes on
// at once; a worker not yet running when a loop is posted takes what is
// left of it when it comes up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zavo_host {

class WorkPool {
   public:
    // `threads` counts the calling thread: 1 runs everything on the caller.
    explicit WorkPool(int threads);
    // The threads asked for, the caller's among them.
    int threads() const { return threads_; }
    ~WorkPool();
    WorkPool(const WorkPool &) = delete;
    WorkPool &operator=(const WorkPool &) = delete;

    // Calls body(i) for every i in [0, count), on the workers and the
    // caller, and returns when all are done.  One loop at a time; body must
    // not throw.
    void run(std::size_t count, const std::function<void(std::size_t)> &body);

    // Waits until every worker has been started, and the thread that starts
    // them has ended (a pool kept for later leaves no thread unjoined).
    void wait_started();

   private:
    void start(int workers);
    void work();
    // Runs iterations of loop `generation` until none is left unclaimed.
    void drain(std::uint32_t generation);

    int threads_ = 1;
    bool parallel_ = false;
    std::thread starter_;               // starts workers_, then ends
    std::vector<std::thread> workers_;  // touched by starter_ alone until it is joined
    // the loop posted: its number and size (loop_), its number and next
    // iteration to claim (ticket_), the iterations done, and its body
    std::atomic<std::uint64_t> loop_{0}, ticket_{0};
    std::atomic<std::size_t> finished_{0};
    std::atomic<const std::function<void(std::size_t)> *> body_{nullptr};
    std::atomic<bool> stopping_{false};
    // for sleeping: a worker waits on wake_ for a new loop, the caller on
    // done_ for the last iteration
    std::mutex mutex_;
    std::condition_variable wake_, done_;
};

}  // namespace zavo_host
