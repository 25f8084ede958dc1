// The work pool runs every iteration of every loop exactly once, whatever
// the loops' sizes and however quickly they follow each other: a worker late
// for one loop must not take an iteration of the next, nor run one with the
// next loop's body.  Under the thread sanitizer (the name ends in
// Concurrent) this also checks what the iterations write is seen by the
// caller.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <random>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "pool_lease.h"
#include "work_pool.h"

namespace zavo_host {
namespace {

TEST(WorkPoolConcurrent, EveryIterationOnceInLoopsOfEverySize) {
    for (int threads : {1, 2, 3, 8}) {
        WorkPool pool(threads);
        std::mt19937 random(static_cast<unsigned>(threads));
        std::vector<int> runs(64);
        for (int loop = 0; loop < 5000; ++loop) {
            const std::size_t count = random() % runs.size();
            std::fill(runs.begin(), runs.end(), 0);
            // plain ints: each is written by the one thread that claimed it
            pool.run(count, [&](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i], i < count ? 1 : 0) << threads << " threads, loop " << loop
                                                      << " of " << count << ", iteration " << i;
        }
    }
}

TEST(WorkPoolConcurrent, PoolsInsideAPoolsIterations) {
    // the starts of a multi-start in parallel, each with its Jacobian's
    // columns on a pool of its own
    WorkPool outer(4);
    std::vector<std::atomic<long>> sums(6);
    outer.run(sums.size(), [&](std::size_t s) {
        WorkPool inner(3);
        for (int loop = 0; loop < 300; ++loop)
            inner.run(7, [&](std::size_t i) { sums[s] += static_cast<long>(i + 1); });
    });
    for (const std::atomic<long> &sum : sums) EXPECT_EQ(sum.load(), 300L * 28);
}

TEST(WorkPoolConcurrent, AWorkerStartedLateOrNeverLeavesNothingUndone) {
    // loops posted at once after the pool is made, before its workers run,
    // and a pool torn down right after it is made
    for (int round = 0; round < 200; ++round) {
        WorkPool pool(8);
        std::atomic<int> done{0};
        pool.run(5, [&](std::size_t) { ++done; });
        EXPECT_EQ(done.load(), 5);
    }
    for (int round = 0; round < 200; ++round) WorkPool pool(8);
}

// A pool given back is taken by the next lease of its size, never by two
// leases at once, and runs its loops as a new one does.
TEST(WorkPoolConcurrent, LeasedPoolsAreReusedOneLeaseAtATime) {
    WorkPool *first = nullptr;
    {
        PoolLease lease(3);
        first = lease.get();
    }
    {
        PoolLease again(3), other(3), wider(4);
        EXPECT_EQ(again.get(), first);
        EXPECT_NE(other.get(), first);
        EXPECT_NE(wider.get(), first);
        EXPECT_EQ(wider->threads(), 4);
    }
    // leases taken and given back on many threads at once
    WorkPool outer(6);
    std::vector<std::atomic<long>> sums(24);
    outer.run(sums.size(), [&](std::size_t s) {
        PoolLease inner(3);
        for (int loop = 0; loop < 50; ++loop)
            inner->run(5, [&](std::size_t i) { sums[s] += static_cast<long>(i + 1); });
    });
    for (const std::atomic<long> &sum : sums) EXPECT_EQ(sum.load(), 50L * 15);
}

// A child of fork() has none of its parent's workers: its leases make
// pools of their own, whose workers run its loops.
TEST(WorkPool, ALeaseInAForkedChildHasAPoolOfItsOwn) {
    WorkPool *parents = nullptr;
    {
        PoolLease warm(4);
        parents = warm.get();
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PoolLease lease(4);
        std::atomic<int> done{0};
        for (int loop = 0; loop < 100; ++loop) lease->run(8, [&](std::size_t) { ++done; });
        _exit(lease.get() != parents && done.load() == 800 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zavo_host
