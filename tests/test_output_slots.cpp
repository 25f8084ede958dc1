// Where the evaluators write: point k's two outputs at slots 2k and 2k + 1,
// for every count a host can pass.  With counts above 2^30, 2k no longer
// fits a 32-bit int, so the slot is computed in size_t.  (Evaluating such a
// count takes an output array of 16 GiB and hours, so the slot itself is
// tested, at the compiler's constant evaluation, which rejects signed
// overflow, and at run time, where UBSan checks it in sanitizer builds.)

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "circuit.h"

namespace {

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

static_assert(zavo::output_slot(0) == 0, "");
static_assert(zavo::output_slot(std::int32_t{1} << 30) == std::size_t{1} << 31, "");
static_assert(zavo::output_slot(kMaxCount - 1) == 4294967292u, "");

TEST(OutputSlots, LastPointOfTheLargestCounts) {
    struct Case {
        std::int32_t k;
        std::size_t slot;
    };
    const Case cases[] = {
        {0, 0},
        {(std::int32_t{1} << 30) - 1, 2147483646u},
        {std::int32_t{1} << 30, 2147483648u},
        {kMaxCount - 1, 4294967292u},
    };
    for (const Case &c : cases) {
        volatile std::int32_t k = c.k;  // not folded: computed as the loop computes it
        EXPECT_EQ(zavo::output_slot(k), c.slot) << c.k;
    }
}

}  // namespace
