// Work pools kept between the fits of one process.  A fit takes an idle
// pool of the size it needs, or makes one, and gives it back when it ends:
// a series of fits, or the Python module's calls, start threads for their
// first fit only, and a process ends without waiting for its workers to
// stop (they sleep in their pools, which are never torn down).  A child
// made by fork() starts with no pools: the threads of its parent's are not
// in it.
#pragma once

#include <memory>

#include "work_pool.h"

namespace zavo_host {

class PoolLease {
   public:
    // A pool of `threads` (the caller's among them), taken while the lease lasts.
    explicit PoolLease(int threads);
    ~PoolLease();
    PoolLease(const PoolLease &) = delete;
    PoolLease &operator=(const PoolLease &) = delete;

    WorkPool &operator*() const { return *pool_; }
    WorkPool *operator->() const { return pool_.get(); }
    WorkPool *get() const { return pool_.get(); }

   private:
    std::unique_ptr<WorkPool> pool_;
};

}  // namespace zavo_host
