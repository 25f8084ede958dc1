// Fuzzes the evaluation entry points with arbitrary index, point count,
// frequencies and parameter vectors, as a host may pass them.
//
// Input bytes: selector (u8), index (u32), point count (i32), 25 parameter
// doubles, then the frequencies; see Input in fuzz_input.h.  The selector's
// low two bits choose the index passed to fitfunc_calculate: 0, 1 or the
// input's own (almost always an unknown one).  Counts above kMaxPoints are
// reduced modulo kMaxPoints + 1; negative counts are passed as they are.
//
// Every input is evaluated by both named evaluators and by fitfunc_calculate.
// Each array is a heap block of exactly its contractual size, so a read past
// the frequencies or past the 24 (25) parameters is an AddressSanitizer
// report; the output array sits between guard zones.  Checked:
//   - exactly the 2n output slots are written, and nothing for an unknown
//     index or a count of zero or less;
//   - the status: 0, or 1024 for an unknown index;
//   - no host-owned member of the record is touched, nor `index` by the named
//     evaluators, nor anything past `index` for an unknown index (poisoned);
//   - fitfunc_calculate gives the named evaluator's bits for index 0 and 1;
//   - each point's outputs are those of the point evaluated alone;
//   - a parameter vector inside the output array gives the same outputs.

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "zavo.h"

namespace {

using zavo_fuzz::Input;
using zavo_fuzz::same_bits;

constexpr std::int32_t kMaxPoints = 64;
constexpr std::size_t kGuard = 16;  // doubles on each side of the outputs
constexpr std::size_t kMaxParameters = 25;

// A signalling NaN: arithmetic quiets every NaN it passes on, so no computed
// output has these bits and a slot that still holds them was not written.
constexpr std::uint64_t kUnwrittenBits = 0x7FF4DEADBEEF0BADull;

bool unwritten(const double &slot) {
    std::uint64_t bits;
    std::memcpy(&bits, &slot, sizeof bits);
    return bits == kUnwrittenBits;
}

// An output array of `slots` doubles between two guard zones, all unwritten.
class Outputs {
   public:
    explicit Outputs(std::size_t slots) : block_(slots + 2 * kGuard) {
        double unwritten_value;
        std::memcpy(&unwritten_value, &kUnwrittenBits, sizeof unwritten_value);
        std::fill(block_.begin(), block_.end(), unwritten_value);
    }

    double *data() { return block_.data() + kGuard; }
    const double *data() const { return block_.data() + kGuard; }

    bool guards_intact() const {
        return std::all_of(block_.begin(), block_.begin() + kGuard, unwritten) &&
               std::all_of(block_.end() - kGuard, block_.end(), unwritten);
    }
    // the first `n` slots all written (n <= slots)
    bool written(std::size_t n) const { return std::none_of(data(), data() + n, unwritten); }
    bool untouched() const { return std::all_of(block_.begin(), block_.end(), unwritten); }

   private:
    std::vector<double> block_;
};

// An evaluation record on the heap, its members that the call must not look
// at poisoned for the duration of the call (as far as the shadow memory's
// 8-byte granules allow).
class Record {
   public:
    enum class Reads { everything_but_index, only_index };

    Record(std::uint32_t index, std::int32_t count, const double *freq, double *out,
           const double *params)
        : calc_(new FitCalculation{}) {
        std::memset(calc_.get(), 0xA5, sizeof *calc_);
        calc_->index = index;
        calc_->point_count = count;
        calc_->x_values = freq;
        calc_->y_values = out;
        calc_->parameters = params;
    }
    ~Record() { ASAN_UNPOISON_MEMORY_REGION(calc_.get(), sizeof *calc_); }

    const FitCalculation *arm(Reads reads) {
        FitCalculation *c = calc_.get();
        if (reads == Reads::only_index) {
            // an unknown index: nothing after it is read
            auto *after = reinterpret_cast<char *>(&c->index + 1);
            ASAN_POISON_MEMORY_REGION(after, sizeof *c - (after - reinterpret_cast<char *>(c)));
        } else {
            ASAN_POISON_MEMORY_REGION(c->reserved_8, sizeof c->reserved_8);
            ASAN_POISON_MEMORY_REGION(c->reserved_24, sizeof c->reserved_24);
            ASAN_POISON_MEMORY_REGION(c->reserved_32, sizeof c->reserved_32);
            ASAN_POISON_MEMORY_REGION(c->reserved_40, sizeof c->reserved_40);
        }
        return c;
    }
    // the named evaluators do not read `index` either
    const FitCalculation *arm_named() {
        ASAN_POISON_MEMORY_REGION(&calc_->index, sizeof calc_->index);
        return arm(Reads::everything_but_index);
    }

   private:
    std::unique_ptr<FitCalculation> calc_;
};

// One parsed input.  Each array is its own heap block of exactly the size
// the contract gives it.
struct Call {
    std::uint32_t index = 0;
    std::int32_t count = 0;
    std::vector<double> freq;    // max(count, 0) frequencies
    std::vector<double> params;  // all 25; function 0 sees only the first 24

    std::size_t points() const { return count > 0 ? static_cast<std::size_t>(count) : 0; }
};

Call parse(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    Call call;
    const auto selector = in.take<std::uint8_t>();
    const auto raw_index = in.take<std::uint32_t>();
    const auto raw_count = in.take<std::int32_t>();
    switch (selector & 3) {
        case 0: call.index = 0; break;
        case 1: call.index = 1; break;
        default: call.index = raw_index; break;
    }
    call.count = raw_count < 0 ? raw_count : raw_count % (kMaxPoints + 1);
    call.params.resize(kMaxParameters);
    for (double &p : call.params) p = in.take<double>();
    call.freq.resize(call.points());
    for (double &f : call.freq) f = in.take<double>();
    return call;
}

std::size_t parameter_count(std::uint32_t function) { return function == 0 ? 24 : 25; }

using Evaluator = std::int32_t(ZAVO_CALL *)(const FitCalculation *);

// Calls `entry` for `function` (0, 1, or an unknown index through
// fitfunc_calculate) on exact-size copies of the call's arrays; returns the
// 2n outputs after checking the guard zones, the slots written and the status.
std::vector<double> run(Evaluator entry, bool named, std::uint32_t function, const Call &call,
                        std::int32_t count, const double *freq) {
    const bool known = function <= 1;
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    const std::unique_ptr<double[]> x(new double[n]);
    std::copy(freq, freq + n, x.get());
    const std::size_t np = known ? parameter_count(function) : 0;
    const std::unique_ptr<double[]> p(new double[np]);
    std::copy(call.params.begin(), call.params.begin() + np, p.get());
    Outputs out(2 * n);

    std::int32_t status;
    {
        Record record(function, count, x.get(), out.data(), p.get());
        const FitCalculation *calc = named ? record.arm_named()
                                           : record.arm(known ? Record::Reads::everything_but_index
                                                              : Record::Reads::only_index);
        status = entry(calc);
    }

    FUZZ_CHECK(out.guards_intact(), "a write outside the output array");
    if (!known) {
        FUZZ_CHECK(status == FITFUNC_NO_SUCH_FUNCTION, "status for an unknown index");
        FUZZ_CHECK(out.untouched(), "outputs written for an unknown index");
    } else {
        FUZZ_CHECK(status == FITFUNC_OK, "status of an evaluation");
        FUZZ_CHECK(out.written(2 * n), "an output slot left unwritten");
        if (n == 0) FUZZ_CHECK(out.untouched(), "outputs written for an empty call");
    }
    return std::vector<double>(out.data(), out.data() + 2 * n);
}

// The parameter vector placed at the start of the output array, which the
// evaluator may overwrite once it has copied the parameters.
std::vector<double> run_overlapping(Evaluator entry, std::uint32_t function, const Call &call) {
    const std::size_t n = call.points();
    const std::size_t np = parameter_count(function);
    Outputs out(std::max(2 * n, np));
    std::copy(call.params.begin(), call.params.begin() + np, out.data());
    const std::unique_ptr<double[]> x(new double[n]);
    std::copy(call.freq.begin(), call.freq.end(), x.get());
    {
        Record record(function, call.count, x.get(), out.data(), out.data());
        FUZZ_CHECK(entry(record.arm_named()) == FITFUNC_OK, "status of an evaluation");
    }
    FUZZ_CHECK(out.guards_intact(), "a write outside the output array");
    return std::vector<double>(out.data(), out.data() + 2 * n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const Call call = parse(data, size);
    const std::size_t n = call.points();
    const Evaluator named[2] = {drc_drc_1hn1s_calculate, drc_drc_1hn1s_dyre_calculate};

    std::vector<double> want[2];
    for (std::uint32_t fn : {0u, 1u}) {
        want[fn] = run(named[fn], true, fn, call, call.count, call.freq.data());
    }

    const std::vector<double> generic =
        run(fitfunc_calculate, false, call.index, call, call.count, call.freq.data());
    if (call.index <= 1) {
        FUZZ_CHECK(same_bits(generic.data(), want[call.index].data(), 2 * n),
                   "fitfunc_calculate differs from the named evaluator");
    }

    for (std::uint32_t fn : {0u, 1u}) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::vector<double> alone = run(named[fn], true, fn, call, 1, &call.freq[k]);
            FUZZ_CHECK(same_bits(alone.data(), &want[fn][2 * k], 2),
                       "a point evaluated alone differs from the same point in the array");
        }
        if (n > 0) {
            const std::vector<double> overlapped = run_overlapping(named[fn], fn, call);
            FUZZ_CHECK(same_bits(overlapped.data(), want[fn].data(), 2 * n),
                       "parameters inside the output array change the outputs");
        }
    }
    return 0;
}
