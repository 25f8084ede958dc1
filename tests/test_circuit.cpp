// Both fit functions through the loaded library, as a host calls them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "numeric.h"
#include "plugin.h"
#include "reference.h"

namespace zavo_test {
namespace {

const Plugin &lib() { return Plugin::get(); }
constexpr double kTwoPi = 6.283185307179586;
// The closed forms below are compared within 8 and 64 ulps, so this has to agree with the
// library's constant to nearly the last digit.
constexpr double kEpsilon0 = 8.854187817e-14;
// An ordinary finite number, since guards_intact() uses == and a NaN would never equal itself.
constexpr double kSentinel = -12345.678;

// the catalogue's defaults, and the reference vector with every element on
Vector defaults() { return vector_of(kDefaults); }
Vector reference() { return vector_of(kReferenceParameters); }

// A host's evaluation request, with an output array guarded by sentinels.
struct Request {
    // Must be declared before out: members are initialised in declaration order, and out takes its
    // size from freq after the argument has been moved into it.
    std::vector<double> freq;
    std::vector<double> out;
    FitCalculation calc;

    // Three frequencies give ten doubles: guards at 0 and 1, eps' and eps'' pairs at 2 to 7,
    // guards at 8 and 9. calc holds raw pointers into freq, out and the caller's params, so params
    // must outlive the request, and a copied Request would still point at the first one's arrays.
    Request(uint32_t index, const Vector &params, std::vector<double> f)
        : freq(std::move(f)), out(2 * freq.size() + 4, kSentinel) {
        // Whatever is not set below keeps a non-zero pattern, so a calculation that leaned on such
        // bytes being zero would not get zeros.
        std::memset(&calc, 0x5A, sizeof calc);
        calc.index = index;
        calc.point_count = static_cast<int32_t>(freq.size());
        calc.x_values = freq.data();
        calc.y_values = out.data() + 2;
        calc.parameters = params.data();
    }
    double eps_real(std::size_t k) const { return out[2 + 2 * k]; }
    double eps_imag(std::size_t k) const { return out[2 + 2 * k + 1]; }
    // The guards are one point wide on each side, enough to notice a result stored one point too
    // early or too late.
    bool guards_intact() const {
        return out[0] == kSentinel && out[1] == kSentinel && out[out.size() - 2] == kSentinel &&
               out.back() == kSentinel;
    }
};

// Runs one request through the generic entry point and returns the outputs without the guards:
// element 2k is eps' and 2k+1 is eps'' of point k. The checks are non-fatal, so the values come
// back even after a failure.
std::vector<double> evaluate(uint32_t index, const Vector &params, std::vector<double> freq) {
    Request r(index, params, std::move(freq));
    EXPECT_EQ(lib().fitfunc_calculate(&r.calc), FITFUNC_OK);
    EXPECT_TRUE(r.guards_intact());
    return {r.out.begin() + 2, r.out.end() - 2};
}

TEST(Circuit, ReferenceValues) {
    for (const ReferencePoint &c : kReferencePoints) {
        const std::vector<double> y = evaluate(c.index, reference(), {c.f});
        EXPECT_TRUE(ten_digits(y[0], c.eps_real)) << "function " << c.index << " at " << c.f;
        EXPECT_TRUE(ten_digits(y[1], c.eps_imag)) << "function " << c.index << " at " << c.f;
    }
}

TEST(Circuit, NamedEntryPointsAgreeWithGenericAndIgnoreIndex) {
    const std::vector<double> freq = {0.1, 3, 100, 1e5, 1e7};
    const Vector p = reference();
    const Plugin::Calculate named[2] = {lib().drc_drc_1hn1s_calculate,
                                        lib().drc_drc_1hn1s_dyre_calculate};
    for (uint32_t fn = 0; fn < 2; ++fn) {
        const std::vector<double> generic = evaluate(fn, p, freq);
        // The index names neither function, so a named entry point that consulted it could not
        // pick the right one.
        Request r(0xDEADBEEF, p, freq);
        EXPECT_EQ(named[fn](&r.calc), FITFUNC_OK);
        // Bits are compared because == would accept +0 for -0 and reject equal NaNs.
        for (std::size_t i = 0; i < generic.size(); ++i)
            EXPECT_EQ(bits(r.out[2 + i]), bits(generic[i]));
    }
}

TEST(Circuit, DefaultsArePureConductanceInParallelWithEpsInf) {
    const std::vector<double> freq = {1e-2, 1, 50, 1e3, 1e5, 1e7};
    for (uint32_t fn = 0; fn < 2; ++fn) {
        const std::vector<double> y = evaluate(fn, defaults(), freq);
        for (std::size_t k = 0; k < freq.size(); ++k) {
            EXPECT_LE(ulps(y[2 * k], 1.0), 8u) << freq[k];
            EXPECT_LE(ulps(y[2 * k + 1], 1.0 / (kTwoPi * freq[k] * kEpsilon0)), 8u) << freq[k];
        }
    }
    // a negative frequency: eps' = 1 and a negative loss
    const std::vector<double> neg = evaluate(0, defaults(), {-1e3});
    EXPECT_LE(ulps(neg[0], 1.0), 8u);
    EXPECT_LT(neg[1], 0.0);
}

// Which value both outputs of every point take.
enum class Out { Finite, NaN };

TEST(Circuit, DegenerateDistributedRcElements) {
    // Each row edits the defaults (R1 = C1 = 0 etc.) at positions 0..7.
    const struct {
        const char *what;
        std::array<double, 8> drc;  // R1 C1 a1 b1 R2 C2 a2 b2
        Out want;
        double eps_imag_factor;  // eps'' relative to the defaults', where finite
    } cases[] = {
        {"alpha1 = 1 with R1 = 0", {0, 0, 1, 1, 0, 0, 0, 1}, Out::NaN, 0},
        {"alpha < 1, R = 0: nothing", {0, 1e-9, 0.5, 1, 0, 0, 0, 1}, Out::Finite, 1},
        {"alpha > 1, beta > 0: nothing", {1e3, 0, 1.5, 0.5, 0, 0, 1.5, 2}, Out::Finite, 1},
        {"alpha > 1, beta = 0: NaN", {0, 0, 1.5, 0, 0, 0, 0, 1}, Out::NaN, 0},
        {"alpha > 1, beta = 0 in element 2: NaN", {0, 0, 0, 1, 1e3, 0, 1.5, 0}, Out::NaN, 0},
    };
    const std::vector<double> freq = {1, 1e3, 1e6};
    const std::vector<double> plain = evaluate(0, defaults(), freq);
    for (const auto &c : cases) {
        // Every row starts again from the defaults, so no edit carries over. The eight values
        // replace both distributed RC elements and leave positions 8 to 24 alone.
        Vector p = defaults();
        std::copy(c.drc.begin(), c.drc.end(), p.begin());
        const std::vector<double> y = evaluate(0, p, freq);
        for (std::size_t i = 0; i < y.size(); ++i) {
            // A NaN row must spoil both parts at all three frequencies, six outputs in total. The
            // other rows must reproduce the defaults' values, which shows that the element
            // contributed nothing.
            if (c.want == Out::NaN) {
                EXPECT_TRUE(std::isnan(y[i])) << c.what << " output " << i;
            } else {
                EXPECT_LE(ulps(y[i], plain[i]), 8u) << c.what << " output " << i;
            }
        }
    }
}

TEST(Circuit, DistributedRcWithZeroCapacityAddsItsResistance) {
    // alpha < 1, C = 0: Z = R, so T = 1/sigma_dc + R with sigma_dc = 1
    Vector p = defaults();
    // Only R1 and alpha1 change; C1 stays at its default of 0, which is the case under test.
    p[0] = 3.0;
    p[2] = 0.3;
    const double f = 1e3;
    const std::vector<double> y = evaluate(0, p, {f});
    // eps* = 1/(i omega eps0 T), T = rho + R with rho = 1/(1 + i omega eps0)
    const double w = kTwoPi * f * kEpsilon0;
    // w already includes eps0, and 1/(1 + i w) is expanded with the conjugate. At 1 kHz w is about
    // 5.56e-10, so T is close to 4 - i w and mag to 16: eps' comes to about 1/16 and eps'' to
    // 1/(4w), about 4.5e8.
    const double rho_re = 1 / (1 + w * w), rho_im = -w / (1 + w * w);
    const double t_re = rho_re + 3.0, t_im = rho_im;
    const double mag = t_re * t_re + t_im * t_im;
    // 1/(i w T) = (-i)(t_re - i t_im)/(w mag) = (-t_im - i t_re)/(w mag)
    EXPECT_LE(ulps(y[0], -t_im / (w * mag)), 64u);
    // The second output is minus the imaginary part of eps*, hence the positive sign. The limit is
    // wider than elsewhere because the expected value itself gathers several roundings.
    EXPECT_LE(ulps(y[1], t_re / (w * mag)), 64u);
}

TEST(Circuit, DyreOffGivesFunctionZeroToTheBit) {
    Vector p = reference();
    // tau_D, the one parameter function 0 does not read. At zero, function 1 must match bit for
    // bit, so a term that merely rounds away differently would fail.
    p[24] = 0.0;
    std::vector<double> freq;
    // Eighteen points from 0.01 to just under 1e8; the factor 3.7 keeps them off the round decades
    // used in the other tests.
    for (double f = 1e-2; f < 1e8; f *= 3.7) freq.push_back(f);
    const std::vector<double> f0 = evaluate(0, p, freq);
    const std::vector<double> f1 = evaluate(1, p, freq);
    ASSERT_EQ(f0.size(), f1.size());
    for (std::size_t i = 0; i < f0.size(); ++i) EXPECT_EQ(bits(f0[i]), bits(f1[i])) << i;
}

TEST(Circuit, PointsAreIndependent) {
    // f = 0 gives non-finite values for its own point only
    const std::vector<double> freq = {10, 0.0, 1e4};
    // The zero frequency sits in the middle so that both a point before it and one after it are
    // checked. Outputs 2 and 3 belong to it, 0 and 1 to f = 10, and 4 and 5 to f = 1e4.
    for (uint32_t fn = 0; fn < 2; ++fn) {
        const std::vector<double> with_zero = evaluate(fn, reference(), freq);
        const std::vector<double> left = evaluate(fn, reference(), {10});
        const std::vector<double> right = evaluate(fn, reference(), {1e4});
        EXPECT_FALSE(std::isfinite(with_zero[2]) && std::isfinite(with_zero[3]));
        EXPECT_EQ(bits(with_zero[0]), bits(left[0]));
        EXPECT_EQ(bits(with_zero[1]), bits(left[1]));
        EXPECT_EQ(bits(with_zero[4]), bits(right[0]));
        EXPECT_EQ(bits(with_zero[5]), bits(right[1]));
    }
}

TEST(Circuit, UniversalResponseWithNegativeRatioIsNaN) {
    Vector p = defaults();
    p[10] = 0.6;  // s
    // At f = 1 the ratio is -1e-4, and a negative number has no real power of 0.6.
    p[9] = -1e4;  // nu_c: f/nu_c < 0 for positive f
    for (double f : {1.0, 1e3}) {
        const std::vector<double> y = evaluate(0, p, {f});
        EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1])) << f;
    }
    // nu_c is positive again, so the sign of the frequency is now the sole cause of the negative
    // ratio.
    p[9] = 1e4;  // and for a negative frequency
    const std::vector<double> y = evaluate(0, p, {-1e3});
    EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1]));
}

TEST(Circuit, RequestsThatWriteNothing) {
    const Vector p = reference();
    // an empty request, a negative count (outside the contract) and an unknown index
    const struct {
        // The smallest int32 has no positive counterpart in 32 bits, so it covers a count that
        // cannot be negated. Index 2 is the first one past the two functions.
        uint32_t index;
        int32_t count;
        int32_t status;
    } cases[] = {{0, 0, FITFUNC_OK},
                 {1, 0, FITFUNC_OK},
                 {0, -1, FITFUNC_OK},
                 {1, -100, FITFUNC_OK},
                 {1, std::numeric_limits<int32_t>::min(), FITFUNC_OK},
                 {2, 3, FITFUNC_NO_SUCH_FUNCTION},
                 {0xFFFFFFFF, 3, FITFUNC_NO_SUCH_FUNCTION}};
    for (const auto &c : cases) {
        // The buffers are built for three points whatever the row's count, and the count is
        // replaced afterwards. A stray write therefore lands in real storage and the scan of all
        // ten doubles finds it.
        Request r(c.index, p, {1, 2, 3});
        r.calc.point_count = c.count;
        EXPECT_EQ(lib().fitfunc_calculate(&r.calc), c.status) << c.index << " " << c.count;
        for (double v : r.out) ASSERT_EQ(bits(v), bits(kSentinel)) << c.index << " " << c.count;
    }
}

TEST(Circuit, ConcurrentEvaluationsMatchOneThread) {
    std::vector<double> freq;
    // 400 points evenly spaced in the logarithm: i = 0 gives 1e-2 and i = 399 gives 1e7.
    for (int i = 0; i < 400; ++i) freq.push_back(std::pow(10.0, -2 + 9.0 * i / 399));
    const Vector p = reference();
    const std::vector<double> want0 = evaluate(0, p, freq);
    const std::vector<double> want1 = evaluate(1, p, freq);
    constexpr int kThreads = 8;
    // Sized in full before any thread starts, so no row moves while a thread holds a pointer into
    // it.
    std::vector<std::vector<double>> got(kThreads, std::vector<double>(2 * freq.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads run. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            FitCalculation calc{};
            // Even threads run function 0 and odd ones function 1, so both functions are active at
            // the same time.
            calc.index = static_cast<uint32_t>(t % 2);
            calc.point_count = static_cast<int32_t>(freq.size());
            calc.x_values = freq.data();  // shared inputs
            calc.parameters = p.data();
            calc.y_values = got[t].data();  // separate outputs
            for (int rep = 0; rep < 50; ++rep) lib().fitfunc_calculate(&calc);
        });
    }
    // Joining must come before the comparison: it ends the writes to got and makes them visible
    // here.
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<double> &want = t % 2 ? want1 : want0;
        EXPECT_EQ(std::memcmp(got[t].data(), want.data(), want.size() * sizeof(double)), 0) << t;
    }
}

}  // namespace
}  // namespace zavo_test
