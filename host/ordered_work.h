// Numbered items made on worker threads and taken on the calling thread in
// the order of their numbers, as soon as each and those before it are made:
// a series whose entries are written as its fits end.  At most `ahead` items
// are under way or waiting past the one being taken, so what is held at once
// is bounded whatever the number of items.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "interrupt.h"

namespace zavo_host {

// Calls make(i) for i in [0, count) on `threads` worker threads, and
// take(std::move(result)) on the calling thread for each item in ascending
// i.  make returns nothing for an item it abandoned, which leaves no result;
// once stop() is true no item is begun.  The first exception make throws
// stops the work and is rethrown here once the workers have ended.  The
// workers block SIGINT and SIGTERM, leaving them to the calling thread.
template <class Result>
void run_in_order(std::size_t count, int threads, std::size_t ahead,
                  const std::function<std::optional<Result>(std::size_t)> &make,
                  const std::function<void(Result &&)> &take, const std::function<bool()> &stop) {
    // no more workers, nor slots, than items (`--jobs` above the files)
    threads = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 0)), count));
    ahead = std::max<std::size_t>(1, std::min(ahead, count));
    // slot i % ahead holds item i from its end until it is taken
    struct Slot {
        bool made = false;
        std::optional<Result> result;
    };
    std::vector<Slot> slots(ahead);
    std::mutex mutex;
    std::condition_variable made_one, room;
    std::size_t next = 0, taken = 0;
    int running = 0;
    std::exception_ptr fault;

    auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // stop() is asked while waiting too: a signal sets it without a notification
            while (next < count && next >= taken + ahead && !fault && !stop())
                room.wait_for(lock, std::chrono::milliseconds(50));
            if (next >= count || fault || stop()) break;
            const std::size_t i = next++;
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result = make(i);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !fault) fault = error;
            slots[i % ahead].made = true;
            slots[i % ahead].result = std::move(result);
            // the caller waits for the oldest item only
            if (i == taken) made_one.notify_one();
        }
        --running;
        made_one.notify_one();
    };

    std::vector<std::thread> workers;
    {
        SignalsBlocked blocked;
        std::lock_guard<std::mutex> lock(mutex);
        // a thread the system refuses leaves fewer workers
        for (int t = 0; t < threads; ++t) {
            try {
                workers.emplace_back(work);
                ++running;
            } catch (const std::system_error &) {
                break;
            }
        }
    }
    if (workers.empty()) {
        for (std::size_t i = 0; i < count && !stop(); ++i)
            if (std::optional<Result> result = make(i)) take(std::move(*result));
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        Slot &slot = slots[taken % ahead];
        if (taken < next && slot.made) {
            std::optional<Result> result = std::move(slot.result);
            slot = Slot();
            ++taken;
            room.notify_one();  // one more item may begin
            const bool give = result && !fault;
            lock.unlock();
            std::exception_ptr error;
            if (give) {
                try {
                    take(std::move(*result));
                } catch (...) {
                    error = std::current_exception();
                }
            }
            // what take left of the item is freed with the lock released:
            // its memory comes from the workers' arenas, whose locks the
            // workers hold while they allocate
            result.reset();
            lock.lock();
            if (error && !fault) fault = error;
            continue;
        }
        if (running == 0 && taken == next) break;
        made_one.wait_for(lock, std::chrono::milliseconds(50));
    }
    lock.unlock();
    room.notify_all();
    for (std::thread &t : workers) t.join();
    if (fault) std::rethrow_exception(fault);
}

}  // namespace zavo_host
