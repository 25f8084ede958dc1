// The evaluators the entry points use against the literal composition of the
// elements: every output of every point the same bits, NaNs included, over a
// seeded corpus of realistic and degenerate parameter vectors and
// frequencies.  The corpus reaches each premise of the per-call shortcuts
// from both sides: zero, negative, subnormal, huge, infinite and NaN
// frequencies, times, resistances and capacities; alpha = 1 and its
// neighbours; exponents whose (pi/2)(1 - alpha) overflows; negative, zero and
// NaN beta; products (f 2pi) tau that underflow to 0 or overflow to inf.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "circuit.h"
#include "complex.h"
#include "numeric.h"
#include "plans.h"
#include "reference.h"

namespace zavo_test {
namespace {

using Evaluator = void (*)(const double *, std::int32_t, const double *, double *);

constexpr double kTwoPi = 6.283185307179586;

// Positions in the parameter vector, by role.
constexpr int kResistance[] = {0, 4};
constexpr int kCapacity[] = {1, 5};
constexpr int kAlpha[] = {2, 6, 13, 17, 21};
constexpr int kBeta[] = {3, 7, 14, 18, 22};
constexpr int kTime[] = {15, 19, 23, 24};
constexpr int kStrength[] = {12, 16, 20};  // delta eps
constexpr int kSigma = 8, kNuC = 9, kS = 10, kEpsInf = 11;

const double kSpecial[] = {0.0,     -0.0,   1.0,   -1.0,    DBL_TRUE_MIN, -DBL_TRUE_MIN,
                           DBL_MIN, 1e-300, 1e300, DBL_MAX, -DBL_MAX,     kInf,
                           -kInf,   kNaN,   -kNaN, 0.5,     2.0,          -0.5};

// Exponents near the premises of the first power: alpha = 1 and its
// neighbours, alpha whose (pi/2)(1 - alpha) overflows, integers.
const double kSpecialAlpha[] = {1.0,
                                std::nextafter(1.0, 2.0),
                                std::nextafter(1.0, 0.0),
                                0.0,
                                -0.0,
                                2.0,
                                -1.0,
                                1.5,
                                -1.2e308,
                                1.2e308,
                                DBL_MAX,
                                -DBL_MAX,
                                kInf,
                                -kInf,
                                kNaN};

// Deterministic draws from a 64-bit generator, the same on every platform.
class Draw {
   public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    double log_uniform(double lo_exp, double hi_exp) {
        return std::pow(10.0, uniform(lo_exp, hi_exp));
    }
    bool chance(double p) { return unit() < p; }
    template <typename T, std::size_t N>
    T pick(const T (&table)[N]) {
        return table[next() % N];
    }

   private:
    std::uint64_t state_;
};

// Values a fit explores: every element on, in the ranges of measured spectra.
Vector realistic(Draw &d) {
    Vector p{};
    for (int i : kResistance) p[i] = d.log_uniform(0, 9);
    for (int i : kCapacity) p[i] = d.log_uniform(-14, -5);
    for (int i : kAlpha) p[i] = d.chance(0.2) ? 0.0 : d.uniform(0, 0.99);
    for (int i : kBeta) p[i] = d.chance(0.2) ? 1.0 : d.uniform(0.05, 1);
    for (int i : kTime) p[i] = d.log_uniform(-9, 2);
    for (int i : kStrength) p[i] = d.log_uniform(-1, 4);
    p[kSigma] = d.log_uniform(-14, -2);
    p[kNuC] = d.log_uniform(0, 8);
    p[kS] = d.uniform(0.05, 1);
    p[kEpsInf] = d.uniform(1, 20);
    return p;
}

// A realistic vector with a few positions replaced by degenerate values.
Vector degenerate(Draw &d) {
    Vector p = realistic(d);
    const int edits = 1 + static_cast<int>(d.next() % 4);
    for (int k = 0; k < edits; ++k) {
        const int i = static_cast<int>(d.next() % 25);
        const bool is_alpha =
            std::find(std::begin(kAlpha), std::end(kAlpha), i) != std::end(kAlpha);
        p[static_cast<std::size_t>(i)] =
            is_alpha && d.chance(0.7) ? d.pick(kSpecialAlpha) : d.pick(kSpecial);
    }
    // products (f 2pi) tau and (f 2pi) R C that leave the doubles
    if (d.chance(0.2)) p[static_cast<std::size_t>(d.pick(kTime))] = d.log_uniform(-320, -300);
    if (d.chance(0.2)) p[static_cast<std::size_t>(d.pick(kCapacity))] = d.log_uniform(290, 308);
    return p;
}

// A log-spaced grid of measured frequencies with special points among them.
std::vector<double> frequencies(Draw &d) {
    std::vector<double> f;
    const double lo = d.uniform(-3, 2), hi = d.uniform(4, 8);
    for (int k = 0; k < 24; ++k) f.push_back(std::pow(10.0, lo + (hi - lo) * k / 23));
    const double special[] = {0.0,    -0.0,  -1.0,    -1e3, DBL_TRUE_MIN, DBL_MIN, 1e-310,
                              1e-300, 1e300, DBL_MAX, kInf, -kInf,        kNaN};
    for (double s : special)
        f.insert(f.begin() + static_cast<std::ptrdiff_t>(d.next() % f.size()), s);
    return f;
}

struct Function {
    const char *name;
    Evaluator fast, literal;
};

const Function kFunctions[] = {
    {"function 0", zavo::evaluate_circuit, zavo::evaluate_circuit_literal},
    {"function 1", zavo::evaluate_circuit_dyre, zavo::evaluate_circuit_dyre_literal},
};

void expect_same_bits(const Function &fn, const Vector &p, const std::vector<double> &f,
                      const char *what, int index) {
    const auto n = static_cast<std::int32_t>(f.size());
    std::vector<double> got(2 * f.size()), want(2 * f.size());
    fn.fast(p.data(), n, f.data(), got.data());
    fn.literal(p.data(), n, f.data(), want.data());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (bits(got[i]) == bits(want[i])) continue;
        std::string params;
        for (double v : p) params += show(v) + " ";
        ADD_FAILURE() << fn.name << ", " << what << " #" << index << " f = " << show(f[i / 2])
                      << " output " << i % 2 << ": " << show(got[i]) << " vs literal "
                      << show(want[i]) << "\n  params " << params;
        return;
    }
}

// What the first power's shortcut takes from the maths library, checked on
// the library at hand in every binade: hypot(+0, y) is y and atan2(y, +0)
// is pi/2 rounded to double, for every finite y > 0.
TEST(FastPath, MathsLibraryMeetsTheFirstPowersPremises) {
    volatile double zero = 0.0;  // a run-time +0, so no call is folded
    for (int e = -1074; e <= 1023; ++e)
        for (double m : {1.0, 1.2345678901234567, 1.5, 1.9999999999999998}) {
            const double y = std::ldexp(m, e);
            if (!(y > 0.0) || std::isinf(y)) continue;
            ASSERT_EQ(bits(std::hypot(zero, y)), bits(y)) << show(y);
            ASSERT_EQ(bits(std::atan2(y, zero)), bits(zavo::kHalfPi)) << show(y);
        }
}

// The inline division of the plans is div to the bit on every pair of
// operands of a grid of special and extreme values.
TEST(FastPath, QuotientIsDivToTheBit) {
    const double grid[] = {
        kNaN, -kInf,        -DBL_MAX, -1e300, -2,  -1, -0.5, -DBL_MIN, -DBL_TRUE_MIN, -0.0,
        0.0,  DBL_TRUE_MIN, DBL_MIN,  1e-300, 0.5, 1,  2,    1e300,    DBL_MAX,       kInf};
    for (double a : grid)
        for (double b : grid)
            for (double c : grid)
                for (double d : grid) {
                    const zavo::Complex q = zavo::quotient({a, b}, {c, d});
                    const zavo::Complex want = zavo::div({a, b}, {c, d});
                    if (bits(q.re) != bits(want.re) || bits(q.im) != bits(want.im)) {
                        ADD_FAILURE() << "(" << show(a) << ", " << show(b) << ")/(" << show(c)
                                      << ", " << show(d) << ")";
                        return;
                    }
                }
}

TEST(FastPath, HandPickedVectorsMatchLiteralToTheBit) {
    const Vector defaults = vector_of(kDefaults);
    const Vector reference = vector_of(kReferenceParameters);
    struct Row {
        const char *what;
        Vector p;
    };
    std::vector<Row> rows = {{"defaults", defaults}, {"reference", reference}};
    // one change to the reference vector per row
    const struct {
        const char *what;
        int position;
        double value;
    } edits[] = {
        {"alpha_drc1 = 1", 2, 1.0},
        {"alpha_HN1 = 1", 13, 1.0},
        {"alpha_HN1 just below 1", 13, std::nextafter(1.0, 0.0)},
        {"alpha_HN1 just above 1", 13, std::nextafter(1.0, 2.0)},
        {"alpha_HN1 > 1", 13, 1.5},
        {"alpha_HN1 huge negative", 13, -1.2e308},
        {"alpha_HN1 = -inf", 13, -kInf},
        {"alpha_HN1 NaN", 13, kNaN},
        {"beta_HN1 negative", 14, -0.7},
        {"beta_HN1 = 0", 14, 0.0},
        {"beta_drc2 NaN", 7, kNaN},
        {"beta_drc2 = inf", 7, kInf},
        {"R1 = 0", 0, 0.0},
        {"R1 negative", 0, -1e5},
        {"R1 = -0", 0, -0.0},
        {"R1 = inf", 0, kInf},
        {"C2 = 0", 5, 0.0},
        {"C2 NaN", 5, kNaN},
        {"C2 huge", 5, 1e300},
        {"tau_HN2 = 0", 19, 0.0},
        {"tau_HN2 = -0", 19, -0.0},
        {"tau_HN2 negative", 19, -0.01},
        {"tau_HN2 subnormal", 19, 1e-315},
        {"tau_HN2 = inf", 19, kInf},
        {"tau_HN3 NaN", 23, kNaN},
        {"s = 0", 10, 0.0},
        {"s = 1", 10, 1.0},
        {"s negative", 10, -0.4},
        {"s NaN", 10, kNaN},
        {"nu_c = 0", 9, 0.0},
        {"nu_c negative", 9, -1e4},
        {"tau_D = 0", 24, 0.0},
        {"tau_D negative", 24, -1e-6},
        {"sigma_dc = 0", 8, 0.0},
        {"tau_D = inf", 24, kInf},
        {"tau_D NaN", 24, kNaN},
        {"tau_D huge", 24, 1e305},
        {"sigma_dc NaN", 8, kNaN},
        {"sigma_dc = -inf", 8, -kInf},
        {"delta_eps1 = inf", 12, kInf},
    };
    for (const auto &e : edits) {
        Vector p = reference;
        p[static_cast<std::size_t>(e.position)] = e.value;
        rows.push_back({e.what, p});
    }
    Draw d(1);
    const std::vector<double> f = frequencies(d);
    for (const Row &r : rows)
        for (const Function &fn : kFunctions) expect_same_bits(fn, r.p, f, r.what, 0);
}

// Exponents swept finely across the points where a power of the first
// relaxation overflows or underflows, so that exp's overflow branches and
// the hand-over to pow and div are taken and left point by point.
TEST(FastPath, PowersCrossingTheRangeOfDoublesMatchLiteralToTheBit) {
    const double ln_max = std::log(DBL_MAX);
    const struct {
        const char *what;
        double tau, alpha_at_edge, beta_at_edge;  // the sweep runs over alpha or beta
        bool sweep_alpha;
    } sweeps[] = {
        // y = 2 pi f tau; (iy)^(1 - alpha) overflows near (1 - alpha) log y = ln_max
        {"first power overflows", 1.0, 1.0 - ln_max / std::log(kTwoPi * 1e3), 0.7, true},
        {"first power underflows", 1.0, 1.0 + ln_max / std::log(kTwoPi * 1e3), 0.7, true},
        // |1 + (iy)^0.5|^beta overflows near beta log|...| = ln_max
        {"second power overflows", 1e6, 0.5, ln_max / std::log(std::sqrt(kTwoPi * 1e9)), false},
        {"second power underflows", 1e6, 0.5, -ln_max / std::log(std::sqrt(kTwoPi * 1e9)), false},
    };
    const std::vector<double> f = {1e3};
    for (const auto &s : sweeps) {
        for (int k = -400; k <= 400; ++k) {
            // the defaults with the first relaxation's strength 1
            Vector p = vector_of(kDefaults);
            p[12] = 1;
            const double step = 1.0 + k * 2e-5;
            p[15] = s.tau;
            p[13] = s.sweep_alpha ? 1.0 - (1.0 - s.alpha_at_edge) * step : s.alpha_at_edge;
            p[14] = s.sweep_alpha ? s.beta_at_edge : s.beta_at_edge * step;
            for (const Function &fn : kFunctions) expect_same_bits(fn, p, f, s.what, k);
        }
    }
}

TEST(FastPath, RandomVectorsMatchLiteralToTheBit) {
    const struct {
        const char *what;
        Vector (*make)(Draw &);
        std::uint64_t seed;
        int count;
    } corpora[] = {{"realistic", realistic, 0x5EED0001, 1500},
                   {"degenerate", degenerate, 0x5EED0002, 3000}};
    for (const auto &corpus : corpora) {
        Draw d(corpus.seed);
        for (int i = 0; i < corpus.count; ++i) {
            const Vector p = corpus.make(d);
            const std::vector<double> f = frequencies(d);
            for (const Function &fn : kFunctions) expect_same_bits(fn, p, f, corpus.what, i);
        }
    }
}

}  // namespace
}  // namespace zavo_test
