// The complex arithmetic's special values, on the operations themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "complex.h"
#include "numeric.h"

namespace zavo_test {
namespace {

using zavo::Complex;

enum class Class { Zero, Finite, Infinite, NaN };

Class classify(double v) {
    if (std::isnan(v)) return Class::NaN;
    if (std::isinf(v)) return Class::Infinite;
    return v == 0.0 ? Class::Zero : Class::Finite;
}

struct Case {
    const char *what;
    Complex got;
    Complex want;
    bool signs;  // whether the sign of zeros (and infinities) is fixed
};

void check(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        EXPECT_TRUE(same(c.got.re, c.want.re, c.signs) && same(c.got.im, c.want.im, c.signs))
            << c.what << ": got " << show(c.got.re) << " + " << show(c.got.im) << "i, want "
            << show(c.want.re) << " + " << show(c.want.im) << "i";
    }
}

constexpr double kPi = 3.141592653589793;

// A zero base raised to the real exponent 1 - alpha, as a switched-off
// element's u^(1 - alpha) is: Log(0) * (e + 0i) decides.
Complex zero_power(double e) { return zavo::pow({0.0, 0.0}, {e, 0.0}); }

TEST(ComplexArithmetic, SpecialValues) {
    check({
        // division recovery (i): non-NaN over zero
        {"1/(0+0i)", zavo::div({1, 0}, {0, 0}), {kInf, kNaN}, true},
        {"(-1+2i)/(-0+0i)", zavo::div({-1, 2}, {-0.0, 0}), {kInf, -kInf}, true},
        // division recovery (ii): infinite over finite
        {"(inf+1i)/(2+0i)", zavo::div({kInf, 1}, {2, 0}), {kInf, kNaN}, false},
        {"(inf+inf i)/(1+1i)", zavo::div({kInf, kInf}, {1, 1}), {kInf, kNaN}, false},
        // division recovery (iii): finite over infinite
        {"1/(inf+NaN i)", zavo::div({1, 0}, {kInf, kNaN}), {0, 0}, false},
        {"(2+3i)/(inf+inf i)", zavo::div({2, 3}, {kInf, kInf}), {0, 0}, false},
        // division by i of a finite value is b - ia exactly
        {"(3+4i)/i", zavo::div({3, 4}, {0, 1}), {4, -3}, true},
        {"(0.1-7e300i)/i", zavo::div({0.1, -7e300}, {0, 1}), {-7e300, -0.1}, true},
        // logarithm of signed zeros, without the real logarithm
        {"Log(+0+0i)", zavo::log({0.0, 0.0}), {-kInf, 0.0}, true},
        {"Log(-0+0i)", zavo::log({-0.0, 0.0}), {-kInf, kPi}, true},
        {"Log(-0-0i)", zavo::log({-0.0, -0.0}), {-kInf, -kPi}, true},
        {"Log(NaN+inf i)", zavo::log({kNaN, kInf}), {kInf, kNaN}, true},
        {"Log(NaN+1i)", zavo::log({kNaN, 1}), {kNaN, kNaN}, true},
        // a purely imaginary argument: ln|y| +- i pi/2 exactly
        {"Log(0+e i)", zavo::log({0, std::exp(1.0)}), {1.0, kPi / 2}, true},
        // multiplication recovery
        {"(inf+0i)(NaN+NaN i)", zavo::mul({kInf, 0}, {kNaN, kNaN}), {kNaN, kNaN}, false},
        {"(inf+0i)(1+NaN i)", zavo::mul({kInf, 0}, {1, kNaN}), {kInf, kNaN}, false},
        {"(inf+inf i)(1+0i)", zavo::mul({kInf, kInf}, {1, 0}), {kInf, kInf}, true},
        {"(1e300+1e300i)(1e300+1e300i)",
         zavo::mul({1e300, 1e300}, {1e300, 1e300}),
         {kNaN, kInf},
         false},
        // exponential special values
        {"exp(-inf+NaN i)", zavo::exp({-kInf, kNaN}), {0.0, 0.0}, false},
        {"exp(+inf+NaN i)", zavo::exp({kInf, kNaN}), {kInf, kNaN}, true},
        {"exp(+inf+0i)", zavo::exp({kInf, -0.0}), {kInf, -0.0}, true},
        {"exp(-inf+2i)", zavo::exp({-kInf, 2}), {-0.0, 0.0}, true},
        {"exp(NaN+0i)", zavo::exp({kNaN, 0.0}), {kNaN, 0.0}, true},
        {"exp(1+inf i)", zavo::exp({1, kInf}), {kNaN, kNaN}, true},
        {"exp(800+1i)", zavo::exp({800, 1}), {kInf, kInf}, true},
        {"exp(800-2i)", zavo::exp({800, -2}), {-kInf, -kInf}, true},
        // zero base with exponent 1 - alpha: alpha < 1, = 1, > 1
        {"0^(0.5)", zero_power(0.5), {0.0, 0.0}, false},
        {"0^0", zero_power(0.0), {kNaN, kNaN}, true},
        {"0^(-0.5)", zero_power(-0.5), {kInf, kNaN}, true},
        // exponent 0 of a finite non-zero base is exactly 1
        {"(2-3i)^0", zavo::pow({2, -3}, {0, 0}), {1.0, 0.0}, true},
        {"(0+1e-300i)^0", zavo::pow({0, 1e-300}, {0, 0}), {1.0, 0.0}, true},
    });
}

TEST(ComplexArithmetic, ZeroBaseProductIsTheDecidingStep) {
    // Log(0) * (e + 0i): -inf + NaN i for e > 0, NaN + NaN i for e = 0,
    // +inf + NaN i for e < 0
    const Complex l = zavo::log({0.0, 0.0});
    check({
        {"Log(0)*0.5", zavo::mul(l, {0.5, 0}), {-kInf, kNaN}, true},
        {"Log(0)*0", zavo::mul(l, {0.0, 0}), {kNaN, kNaN}, true},
        {"Log(0)*-0.5", zavo::mul(l, {-0.5, 0}), {kInf, kNaN}, true},
    });
}

// Every pair of operands from the grid, by class: the result of a division
// is never a NaN in one part and a number in the other unless an operand
// holds a NaN, and finite over non-zero finite is finite.
TEST(ComplexArithmetic, GridByClass) {
    const double grid[] = {kNaN, -kInf, -2, -1, -0.5, -0.0, 0.0, 0.5, 1, 2, kInf};
    for (double a : grid)
        for (double b : grid)
            for (double c : grid)
                for (double d : grid) {
                    const Complex z{a, b}, w{c, d};
                    const bool z_finite = std::isfinite(a) && std::isfinite(b);
                    const bool w_finite = std::isfinite(c) && std::isfinite(d);
                    const bool z_zero = a == 0 && b == 0;
                    const bool w_zero = c == 0 && d == 0;
                    const bool w_inf = std::isinf(c) || std::isinf(d);
                    const bool z_inf = std::isinf(a) || std::isinf(b);
                    const Complex q = zavo::div(z, w);
                    const Complex p = zavo::mul(z, w);
                    SCOPED_TRACE(show(a) + " " + show(b) + " " + show(c) + " " + show(d));
                    if (z_finite && w_finite && !w_zero) {
                        EXPECT_TRUE(std::isfinite(q.re) && std::isfinite(q.im));
                    }
                    if (z_finite && w_finite) {
                        EXPECT_TRUE(std::isfinite(p.re) && std::isfinite(p.im));
                    }
                    // finite over infinite is zero
                    if (z_finite && w_inf) {
                        EXPECT_EQ(classify(q.re), Class::Zero);
                        EXPECT_EQ(classify(q.im), Class::Zero);
                    }
                    // infinite over finite, non-zero over zero: an infinite part
                    if ((z_inf && w_finite) ||
                        (!z_zero && w_zero && !std::isnan(a) && !std::isnan(b))) {
                        EXPECT_TRUE(std::isinf(q.re) || std::isinf(q.im));
                    }
                    // an infinite factor and a non-zero one: an infinite part
                    if ((z_inf && !w_zero && !std::isnan(c) && !std::isnan(d)) ||
                        (w_inf && !z_zero && !std::isnan(a) && !std::isnan(b))) {
                        EXPECT_TRUE(std::isinf(p.re) || std::isinf(p.im));
                    }
                }
}

TEST(ComplexArithmetic, FiniteValuesAgreeWithClosedForms) {
    // (1 + 2i)(3 - 4i) = 11 + 2i; (11 + 2i)/(3 - 4i) = 1 + 2i
    const Complex p = zavo::mul({1, 2}, {3, -4});
    EXPECT_EQ(p.re, 11.0);
    EXPECT_EQ(p.im, 2.0);
    const Complex q = zavo::div(p, {3, -4});
    EXPECT_LE(ulps(q.re, 1.0), 1u);
    EXPECT_LE(ulps(q.im, 2.0), 1u);
    // Smith's scaling keeps huge operands from overflowing
    const Complex big = zavo::div({1e300, 1e300}, {1e300, 1e300});
    EXPECT_LE(ulps(big.re, 1.0), 1u);
    EXPECT_EQ(big.im, 0.0);
    // i^2 = -1 through exp(Log(i) * 2)
    const Complex sq = zavo::pow({0, 1}, {2, 0});
    EXPECT_LE(ulps(sq.re, -1.0), 1u);
    EXPECT_LT(std::fabs(sq.im), 1e-15);
    // exp(Log z) round trip
    const Complex z = zavo::exp(zavo::log({-3, 4}));
    EXPECT_LE(ulps(z.re, -3.0), 4u);
    EXPECT_LE(ulps(z.im, 4.0), 4u);
}

}  // namespace
}  // namespace zavo_test
