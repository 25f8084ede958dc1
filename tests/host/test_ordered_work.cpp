// Items made on worker threads, in whatever order they end, are taken in
// the order of their numbers, never more than the look-ahead past the
// oldest not taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ordered_work.h"

namespace zavo_host {
namespace {

struct Case {
    const char *name;
    std::size_t count;
    int threads;
    std::size_t ahead;
    std::size_t abandon_every;  // make gives nothing for every such item (0: none)
    std::size_t stop_after;     // stop() once this many were taken (0: never)
};

class OrderedWorkConcurrent : public testing::TestWithParam<Case> {};

TEST_P(OrderedWorkConcurrent, TakesEveryResultInTheOrderOfTheItems) {
    const Case &c = GetParam();
    std::atomic<std::size_t> taken_count{0}, next_to_take{0}, beyond{0};
    std::vector<std::size_t> taken;
    const std::function<std::optional<std::string>(std::size_t)> make =
        [&](std::size_t i) -> std::optional<std::string> {
        // never begun more than `ahead` past the one being taken
        if (c.abandon_every == 0 && i > next_to_take.load() + c.ahead) ++beyond;
        // later items end sooner, so that they wait for those before them
        std::this_thread::sleep_for(std::chrono::microseconds(100 * ((c.count - i) % 7)));
        if (c.abandon_every != 0 && i % c.abandon_every == 1) return std::nullopt;
        return std::to_string(i);
    };
    const std::function<void(std::string &&)> take = [&](std::string &&made) {
        taken.push_back(std::stoul(made));
        next_to_take = taken.back() + 1;
        ++taken_count;
    };
    run_in_order<std::string>(c.count, c.threads, c.ahead, make, take, [&] {
        return c.stop_after != 0 && taken_count.load() >= c.stop_after;
    });

    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < c.count; ++i)
        if (c.abandon_every == 0 || i % c.abandon_every != 1) expected.push_back(i);
    if (c.stop_after != 0) {
        // the items begun before the stop are all taken, and no later one
        ASSERT_GE(taken.size(), c.stop_after);
        EXPECT_LT(taken.size(), c.count);
        expected.resize(taken.size());
    }
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(beyond.load(), 0u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Items, OrderedWorkConcurrent, testing::Values(
    Case{"none", 0, 4, 16, 0, 0},
    Case{"one", 1, 4, 16, 0, 0},
    Case{"more_threads_than_items", 3, 8, 32, 0, 0},
    Case{"many_on_one_thread", 60, 1, 4, 0, 0},
    Case{"many_with_a_short_look_ahead", 200, 6, 3, 0, 0},
    Case{"many_with_the_usual_look_ahead", 200, 6, 24, 0, 0},
    Case{"look_ahead_of_one", 40, 4, 1, 0, 0},
    Case{"some_abandoned", 120, 5, 10, 3, 0},
    Case{"stopped", 400, 4, 8, 0, 20}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
// clang-format on

std::size_t threads_of_this_process() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// More threads asked for than there are items start a worker per item only.
TEST(OrderedWorkConcurrent, NoMoreWorkersThanItems) {
    const std::size_t before = threads_of_this_process();
    std::atomic<std::size_t> most{0};
    const std::function<std::optional<std::size_t>(std::size_t)> make =
        [&](std::size_t i) -> std::optional<std::size_t> {
        most = std::max(most.load(), threads_of_this_process());
        return i;
    };
    std::vector<std::size_t> taken;
    const std::function<void(std::size_t &&)> take = [&](std::size_t &&i) { taken.push_back(i); };
    run_in_order<std::size_t>(2, 64, 256, make, take, [] { return false; });
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1}));
    // two workers, and room for threads a sanitizer's runtime starts
    // beside them; 64 would be a worker per thread asked for
    EXPECT_LE(most.load(), before + 2 + 8);
}

// An exception from make stops the work and is thrown to the caller, who has
// taken only items before the one that threw.
TEST(OrderedWorkConcurrent, AFaultStopsTheWorkAndReachesTheCaller) {
    std::vector<std::size_t> taken;
    const std::function<std::optional<std::size_t>(std::size_t)> make =
        [](std::size_t i) -> std::optional<std::size_t> {
        if (i == 17) throw std::runtime_error("item 17");
        return i;
    };
    const std::function<void(std::size_t &&)> take = [&](std::size_t &&i) { taken.push_back(i); };
    EXPECT_THROW(run_in_order<std::size_t>(1000, 4, 8, make, take, [] { return false; }),
                 std::runtime_error);
    std::vector<std::size_t> prefix(taken.size());
    std::iota(prefix.begin(), prefix.end(), 0);
    EXPECT_EQ(taken, prefix);
    EXPECT_LE(taken.size(), 17u);
}

}  // namespace
}  // namespace zavo_host
