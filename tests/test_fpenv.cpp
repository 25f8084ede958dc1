// Loading the library and evaluating must leave the host's floating-point
// control state as it was: no flush-to-zero or denormals-are-zero switched
// on by a start-up routine, no rounding mode or exception mask changed.
// This runs in its own process, so the library is not loaded before it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fpenv.h"
#include "plugin.h"
#include "reference.h"

#if defined(ZAVO_TEST_HAVE_FP_CONTROL)
namespace zavo_test {
namespace {

TEST(FloatingPointEnvironment, UnchangedByLoadingAndEvaluating) {
    const ControlState before = ControlState::now();
    const Plugin &lib = Plugin::get();

    const ControlState loaded = ControlState::now();
    EXPECT_EQ(loaded.mxcsr, before.mxcsr);
    EXPECT_EQ(loaded.x87, before.x87);

    // the defaults raise division by zero and invalid at every point
    Vector params = vector_of(kDefaults);
    params[24] = 1e-6;  // tau_D: the Dyre term on
    const double freq[3] = {0.0, 1e-300, 1e3};
    double out[6];
    FitCalculation calc{};
    calc.point_count = 3;
    calc.x_values = freq;
    calc.y_values = out;
    calc.parameters = params.data();
    for (uint32_t index : {0u, 1u}) {
        calc.index = index;
        EXPECT_EQ(lib.fitfunc_calculate(&calc), FITFUNC_OK);
    }
    (void)lib.eps_dyre(1e-4, 1e-6, 0.0);
    (void)lib.sigma_bulk(1e-6, 1.0, 1e4, 1e3);

    const ControlState after = ControlState::now();
    EXPECT_EQ(after.mxcsr, before.mxcsr);
    EXPECT_EQ(after.x87, before.x87);
}

}  // namespace
}  // namespace zavo_test
#endif
