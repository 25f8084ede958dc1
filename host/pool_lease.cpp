#include "pool_lease.h"

#include <pthread.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zavo_host {
namespace {

// Idle pools kept: beyond so many threads in them, a pool given back is
// torn down.
constexpr int kIdleThreadsKept = 256;

struct IdlePools {
    std::mutex mutex;
    std::map<int, std::vector<std::unique_ptr<WorkPool>>> by_size;
    int threads = 0;
};

// Never destroyed: an idle pool's workers sleep until the process ends.
IdlePools *idle = nullptr;

// A child of fork() has none of the workers of the pools it inherits: it
// forgets them (without touching them, as their locks may be held) and
// starts afresh.
void forget_in_child() { idle = new IdlePools; }

IdlePools &idle_pools() {
    static const bool made = [] {
        idle = new IdlePools;
        pthread_atfork(nullptr, nullptr, forget_in_child);
        return true;
    }();
    (void)made;
    return *idle;
}

}  // namespace

PoolLease::PoolLease(int threads) {
    if (threads > 1) {
        IdlePools &pools = idle_pools();
        std::lock_guard<std::mutex> lock(pools.mutex);
        auto found = pools.by_size.find(threads);
        if (found != pools.by_size.end() && !found->second.empty()) {
            pool_ = std::move(found->second.back());
            found->second.pop_back();
            pools.threads -= threads;
        }
    }
    if (!pool_) pool_ = std::make_unique<WorkPool>(threads);
}

PoolLease::~PoolLease() {
    const int threads = pool_->threads();
    if (threads <= 1) return;
    IdlePools &pools = idle_pools();
    pool_->wait_started();
    std::unique_lock<std::mutex> lock(pools.mutex);
    if (pools.threads + threads <= kIdleThreadsKept) {
        pools.by_size[threads].push_back(std::move(pool_));
        pools.threads += threads;
        return;
    }
    lock.unlock();
    pool_.reset();  // too many idle: its workers stop here
}

}  // namespace zavo_host
