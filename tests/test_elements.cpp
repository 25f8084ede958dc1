// The four model elements through the loaded library, returned as the
// platform returns a complex double.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numeric.h"
#include "plugin.h"
#include "reference.h"

namespace zavo_test {
namespace {

const Plugin &lib() { return Plugin::get(); }
constexpr double kTwoPi = 6.283185307179586;

TEST(Elements, ReferenceValues) {
    const ReferenceElement *e = kReferenceElements;
    const Parts got[4] = {parts(lib().eps_havneg(ZAVO_REF_ARGS5(e[kRefHavneg]))),
                          parts(lib().rho_drc(ZAVO_REF_ARGS5(e[kRefRhoDrc]))),
                          parts(lib().sigma_bulk(ZAVO_REF_ARGS4(e[kRefSigmaBulk]))),
                          parts(lib().eps_dyre(ZAVO_REF_ARGS3(e[kRefDyre])))};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(ten_digits(got[i].re, e[i].re)) << e[i].name << " real part";
        EXPECT_TRUE(ten_digits(got[i].im, e[i].im)) << e[i].name << " imaginary part";
    }
}

TEST(Elements, SwitchedOffTermsAreExactlyZeroOrSigmaDc) {
    const struct {
        const char *what;
        Parts got;
        Parts want;
    } cases[] = {
        {"HN tau=0 with NaN arguments",
         parts(lib().eps_havneg(kNaN, kNaN, 0.0, kNaN, kNaN)),
         {0, 0}},
        {"HN tau=-0", parts(lib().eps_havneg(5, 100, -0.0, 0.3, 0.7)), {0, 0}},
        {"Dyre tau=0", parts(lib().eps_dyre(0.0, 1e-6, 1e3)), {0, 0}},
        {"Dyre tau=0, omega=0", parts(lib().eps_dyre(0.0, 1e-6, 0.0)), {0, 0}},
        {"UDR nu_c=0", parts(lib().sigma_bulk(3e-7, 0.6, 0.0, 1e3)), {3e-7, 0}},
        {"UDR s=0", parts(lib().sigma_bulk(3e-7, 0.0, 1e4, kNaN)), {3e-7, 0}},
        {"UDR at f=0, s>0", parts(lib().sigma_bulk(3e-7, 0.6, 1e4, 0.0)), {3e-7, 0}},
        // beta = 0 with a non-zero base: the power is exactly 1
        {"DRC beta=0", parts(lib().rho_drc(1e5, 1e-9, 1e3, 0.3, 0.0)), {1e5, 0}},
        {"HN beta=0", parts(lib().eps_havneg(4, 1e3, 1e-4, 0.3, 0.0)), {4, 0}},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(same(c.got.re, c.want.re, false) && same(c.got.im, c.want.im, false))
            << c.what << ": " << show(c.got.re) << " + " << show(c.got.im) << "i";
    }
}

enum class Want { R, Zero, NaN, InfWithSignOfR };

// A zero base u (R = 0, C = 0 or f = 0): no shortcut, the arithmetic decides.
TEST(Elements, DistributedRcWithZeroBase) {
    const struct {
        double r, c, f, alpha, beta;
        Want want;
    } cases[] = {
        // alpha < 1: R for every finite beta
        {1e5, 0.0, 1e3, 0.2, 0.8, Want::R},
        {1e5, 0.0, 1e3, -0.5, -2.0, Want::R},
        {1e5, 1e-9, 0.0, 0.2, 0.0, Want::R},
        {0.0, 1e-9, 1e3, 0.2, 0.8, Want::R},
        // alpha = 1: Log(0) * 0 is NaN
        {1e5, 0.0, 1e3, 1.0, 0.8, Want::NaN},
        {0.0, 0.0, 1e3, 1.0, 1.0, Want::NaN},
        // alpha > 1: zero for beta > 0, NaN for beta = 0, R / 0 for beta < 0
        {1e5, 0.0, 1e3, 1.5, 0.8, Want::Zero},
        {0.0, 1e-9, 1e3, 1.5, 2.0, Want::Zero},
        {1e5, 0.0, 1e3, 1.5, 0.0, Want::NaN},
        {1e5, 0.0, 1e3, 1.5, -0.5, Want::InfWithSignOfR},
        {-1e5, 0.0, 1e3, 1.5, -0.5, Want::InfWithSignOfR},
        {0.0, 1e-9, 1e3, 1.5, -0.5, Want::NaN},
    };
    for (const auto &c : cases) {
        const Parts z = parts(lib().rho_drc(c.r, c.c, c.f, c.alpha, c.beta));
        SCOPED_TRACE("R=" + show(c.r) + " C=" + show(c.c) + " f=" + show(c.f) +
                     " alpha=" + show(c.alpha) + " beta=" + show(c.beta) + ": " + show(z.re) +
                     " + " + show(z.im) + "i");
        switch (c.want) {
            case Want::R:
                EXPECT_EQ(z.re, c.r);
                EXPECT_EQ(z.im, 0.0);
                break;
            case Want::Zero:
                EXPECT_EQ(z.re, 0.0);
                EXPECT_EQ(z.im, 0.0);
                break;
            case Want::NaN: EXPECT_TRUE(std::isnan(z.re) && std::isnan(z.im)); break;
            case Want::InfWithSignOfR:
                EXPECT_TRUE(std::isinf(z.re));
                EXPECT_EQ(std::signbit(z.re), std::signbit(c.r));
                EXPECT_TRUE(std::isnan(z.im));
                break;
        }
    }
    // the Havriliak-Negami term follows the same rules at f = 0, with delta_eps for R
    const Parts hn = parts(lib().eps_havneg(5, 0.0, 1e-3, 0.2, 0.8));
    EXPECT_EQ(hn.re, 5.0);
    EXPECT_EQ(hn.im, 0.0);
    const Parts hn1 = parts(lib().eps_havneg(5, 0.0, 1e-3, 1.0, 0.8));
    EXPECT_TRUE(std::isnan(hn1.re) && std::isnan(hn1.im));
}

TEST(Elements, AlphaOneWithNonZeroBaseHalvesByPowerOfTwo) {
    // (1 + u^0)^beta = 2^beta: real results R / 2^beta and delta_eps / 2^beta
    for (double beta : {1.0, 0.5, 0.8, 2.0}) {
        const Parts z = parts(lib().rho_drc(1e4, 1e-9, 1e3, 1.0, beta));
        EXPECT_LE(ulps(z.re, 1e4 / std::pow(2.0, beta)), 2u) << beta;
        EXPECT_EQ(z.im, 0.0) << beta;
        const Parts h = parts(lib().eps_havneg(3, 1e3, 1e-3, 1.0, beta));
        EXPECT_LE(ulps(h.re, 3 / std::pow(2.0, beta)), 2u) << beta;
        EXPECT_EQ(h.im, 0.0) << beta;
    }
}

TEST(Elements, HavriliakNegamiNaNTimeIsNaN) {
    const Parts z = parts(lib().eps_havneg(5, 100, kNaN, 0.2, 0.8));
    EXPECT_TRUE(std::isnan(z.re) && std::isnan(z.im));
}

TEST(Elements, DebyeLimitAgreesWithClosedForm) {
    // alpha = 0, beta = 1: delta_eps / (1 + i omega tau), loss negative
    for (double f : {1.0, 1e2, 1e4, 1e6}) {
        const double wt = kTwoPi * f * 1e-4;
        const Parts z = parts(lib().eps_havneg(2, f, 1e-4, 0.0, 1.0));
        EXPECT_NEAR(z.re, 2 / (1 + wt * wt), 1e-13 * (1 + wt)) << f;
        EXPECT_LE(ulps(z.im, -2 * wt / (1 + wt * wt)), 64u) << f;
        EXPECT_LT(z.im, 0.0);
    }
}

TEST(Elements, UniversalResponseSpecialValues) {
    // s = 1: tan of the double nearest pi/2 is large but finite
    const Parts one = parts(lib().sigma_bulk(1e-6, 1.0, 1e4, 1e3));
    EXPECT_TRUE(std::isfinite(one.re) && std::isfinite(one.im));
    EXPECT_GT(one.im, 1e5);
    // f/nu_c negative with a non-integer s: the real power is NaN
    for (double f : {-1e3, 1e3}) {
        const Parts z = parts(lib().sigma_bulk(1e-6, 0.6, -f * 10, f));
        EXPECT_TRUE(std::isnan(z.re) && std::isnan(z.im)) << f;
    }
    // f = 0 with s < 0: infinite power, NaN real part, infinite imaginary part
    const Parts neg = parts(lib().sigma_bulk(1e-6, -0.5, 1e4, 0.0));
    EXPECT_TRUE(std::isnan(neg.re));
    EXPECT_TRUE(std::isinf(neg.im));
}

TEST(Elements, DyreAtZeroAndSmallOmegaTau) {
    // omega = 0: u/L is 0/0
    const Parts zero = parts(lib().eps_dyre(1e-4, 1e-6, 0.0));
    EXPECT_TRUE(std::isnan(zero.re) && std::isnan(zero.im));
    // below omega tau ~ 1.35e-8 the quotient rounds to 1 and the term vanishes
    const Parts tiny = parts(lib().eps_dyre(1e-6, 1e-6, 1e-3));
    EXPECT_EQ(tiny.re, 0.0);
    EXPECT_EQ(tiny.im, 0.0);
}

}  // namespace
}  // namespace zavo_test
