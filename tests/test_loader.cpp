// The library loaded and unloaded again and again, as a host that rescans
// its plug-ins does, in one thread and from several at once, with an
// evaluation between load and unload.  Each round must give the same bits
// and leave the floating-point control state as it was.  Whatever a round
// leaks shows under LeakSanitizer (sanitize preset) and valgrind's memcheck
// (loader_memcheck in the default build).
//
// This program never keeps the library loaded between rounds, so every
// round maps it afresh and runs whatever start-up code it has.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "fpenv.h"
#include "reference.h"
#include "zavo.h"

#ifndef ZAVO_PLUGIN_PATH
#error "ZAVO_PLUGIN_PATH must name the built library"
#endif

namespace zavo_test {
namespace {

using Calculate = int32_t(ZAVO_CALL *)(const FitCalculation *);

// Function 1 at its defaults with the Dyre term on: division by zero and
// invalid operations at every point, f = 0 giving infinities.
std::vector<double> evaluate(Calculate calculate) {
    Vector params = vector_of(kDefaults);
    params[24] = 1e-6;  // tau_D: the Dyre term on
    const double freq[3] = {0.0, 1e-3, 1e3};
    std::vector<double> out(6);
    FitCalculation calc{};
    calc.index = 1;
    calc.point_count = 3;
    calc.x_values = freq;
    calc.y_values = out.data();
    calc.parameters = params.data();
    EXPECT_EQ(calculate(&calc), FITFUNC_OK);
    return out;
}

// One round: load, evaluate, unload.  Returns the outputs, empty if the
// library or its entry point could not be found.
std::vector<double> load_evaluate_unload() {
#if defined(ZAVO_TEST_HAVE_FP_CONTROL)
    const ControlState before = ControlState::now();
#endif
    void *handle = dlopen(ZAVO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << "dlopen: " << dlerror();
        return {};
    }
    auto calculate = reinterpret_cast<Calculate>(dlsym(handle, "fitfunc_calculate"));
    std::vector<double> out;
    if (calculate == nullptr) {
        ADD_FAILURE() << "fitfunc_calculate missing";
    } else {
        out = evaluate(calculate);
    }
    EXPECT_EQ(dlclose(handle), 0) << dlerror();
#if defined(ZAVO_TEST_HAVE_FP_CONTROL)
    const ControlState after = ControlState::now();
    EXPECT_EQ(after.mxcsr, before.mxcsr);
    EXPECT_EQ(after.x87, before.x87);
#endif
    return out;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(Loader, RepeatedLoadEvaluateUnload) {
    const std::vector<double> first = load_evaluate_unload();
    ASSERT_EQ(first.size(), 6u);
    // f = 0 divides by zero; the other points are finite
    EXPECT_FALSE(std::isfinite(first[0]) && std::isfinite(first[1]));
    for (std::size_t i = 2; i < first.size(); ++i) EXPECT_TRUE(std::isfinite(first[i])) << i;

    for (int round = 1; round < 200; ++round) {
        ASSERT_TRUE(same_bits(load_evaluate_unload(), first)) << "round " << round;
        // really unloaded, so the next round loads it afresh
        void *still = dlopen(ZAVO_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_EQ(still, nullptr) << "the library stayed loaded after dlclose";
    }
}

TEST(Loader, ConcurrentLoadEvaluateUnload) {
    const std::vector<double> want = load_evaluate_unload();
    ASSERT_EQ(want.size(), 6u);
    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if (!same_bits(load_evaluate_unload(), want)) ++mismatches[t];
            }
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace zavo_test
