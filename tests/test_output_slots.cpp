// Where the evaluators write: point k's two outputs at slots 2k and 2k + 1,
// for every count a host can pass.  With counts above 2^30, 2k no longer
// fits a 32-bit int, so the slot is computed in size_t.
//
// The slot itself is tested at the compiler's constant evaluation, which
// rejects signed overflow.  The evaluators' loops are tested on a host's
// arrays of 2^30 + 1 and 2^31 - 1 points, of which only the last points'
// pages are backed: the rest, and as much again below the output array, is
// reserved address space that faults when touched.  The loops run from
// the point before the last on, so that the test takes microseconds; a slot
// computed in int wraps below the array (or, in sanitizer builds, stops at
// UBSan's signed-overflow check).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "circuit.h"
#include "numeric.h"
#include "reference.h"

namespace zavo_test {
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

#if !defined(_WIN32)
// A host's frequency and output arrays for `count` points, with only the
// pages of points `first` onwards readable and writable.  Below the output
// array lies as much reserved space again, where a slot that wrapped to a
// negative int would land.
class SparseArrays {
   public:
    SparseArrays(std::int32_t first, std::int32_t count)
        : points_(static_cast<std::size_t>(count)),
          freq_bytes_(points_ * sizeof(double)),
          out_bytes_(2 * freq_bytes_),
          size_(freq_bytes_ + 2 * out_bytes_) {
        void *base =
            mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<unsigned char *>(base);
        freq_ = reinterpret_cast<double *>(base_);
        out_ = reinterpret_cast<double *>(base_ + freq_bytes_ + out_bytes_);
        const std::size_t tail = points_ - static_cast<std::size_t>(first);
        ok_ = open(freq_ + first, tail * sizeof(double)) &&
              open(out_ + 2 * static_cast<std::size_t>(first), 2 * tail * sizeof(double));
    }
    ~SparseArrays() {
        if (base_ != nullptr) munmap(base_, size_);
    }
    SparseArrays(const SparseArrays &) = delete;
    SparseArrays &operator=(const SparseArrays &) = delete;

    bool ok() const { return ok_; }
    double *freq() const { return freq_; }
    double *out() const { return out_; }

   private:
    // makes the pages holding [p, p + bytes) readable and writable
    static bool open(void *p, std::size_t bytes) {
        const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
        const std::uintptr_t end =
            (reinterpret_cast<std::uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
        return mprotect(reinterpret_cast<void *>(begin), end - begin, PROT_READ | PROT_WRITE) == 0;
    }

    std::size_t points_, freq_bytes_, out_bytes_, size_;
    unsigned char *base_ = nullptr;
    double *freq_ = nullptr, *out_ = nullptr;
    bool ok_ = false;
};

TEST(OutputSlots, EvaluatorsWriteTheLastPointsOfTheLargestCountsInPlace) {
    if (sizeof(void *) < 8) GTEST_SKIP() << "counts above 2^30 take arrays of 16 GiB and more";
    const struct {
        const char *what;
        zavo::Evaluator evaluator;
        std::uint32_t function;
    } evaluators[] = {
        {"planned, function 0", zavo::Evaluator::kCircuit, 0},
        {"planned, function 1", zavo::Evaluator::kCircuitDyre, 1},
        {"literal, function 0", zavo::Evaluator::kCircuitLiteral, 0},
        {"literal, function 1", zavo::Evaluator::kCircuitDyreLiteral, 1},
    };
    const double f[2] = {100, 1e5};
    for (const std::int32_t count : {(std::int32_t{1} << 30) + 1, kMaxCount}) {
        const std::int32_t first = count - 2;
        SparseArrays a(first, count);
        if (!a.ok()) GTEST_SKIP() << "cannot reserve the address space of " << count << " points";
        for (const auto &e : evaluators) {
            SCOPED_TRACE(std::string(e.what) + ", count " + std::to_string(count));
            double want[4];
            zavo::evaluate_points(e.evaluator, 0, kReferenceParameters, 2, f, want);

            const std::size_t k = static_cast<std::size_t>(first);
            a.freq()[k] = f[0];
            a.freq()[k + 1] = f[1];
            std::memset(a.out() + 2 * k, 0, 4 * sizeof(double));
            zavo::evaluate_points(e.evaluator, first, kReferenceParameters, count, a.freq(),
                                  a.out());
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(bits(a.out()[2 * k + i]), bits(want[i])) << "slot " << 2 * k + i;
        }
    }
}
#endif

}  // namespace
}  // namespace zavo_test
