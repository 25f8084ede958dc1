// The estimators on spectra of one element each, generated through the
// loaded plug-in with 1 % multiplicative noise: each recovers its element's
// parameters within the accuracy the README states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "estimate.h"
#include "parameters.h"
#include "plugin.h"
#include "synthetic.h"
#include "test_plugin.h"

namespace zavo_host {
namespace {

// Function 0 at its defaults with `set` changed; 100 points, 10 mHz to 10 MHz.
Spectrum spectrum_of(const std::map<std::string, double> &set, unsigned seed) {
    const FunctionInfo function = plugin().describe(0);
    std::vector<double> truth;
    for (const ParameterInfo &p : function.parameters) truth.push_back(p.default_value);
    for (const auto &[name, value] : set)
        truth[static_cast<std::size_t>(find_parameter(function, name)->position)] = value;
    return synthetic_spectrum(plugin(), function, truth, 100, 0.01, seed);
}

// |log10(a / b)|
double decades(double a, double b) { return std::fabs(std::log10(a / b)); }

TEST(HnPeakShape, DebyePeakOfTheDerivativeLoss) {
    // pi x^2/(1 + x^2)^2: height pi/4 at omega tau = 1, half height at
    // x = sqrt(2) - 1 and sqrt(2) + 1
    const PeakShape p = hn_peak_shape(0, 1);
    EXPECT_NEAR(p.height, 3.141592653589793 / 4, 1e-6);
    EXPECT_NEAR(p.log_peak, 0, 1e-3);
    EXPECT_NEAR(p.left_width, std::log10(std::sqrt(2.0) + 1), 2e-3);
    EXPECT_NEAR(p.right_width, std::log10(std::sqrt(2.0) + 1), 2e-3);
    // the table gives back the shapes it holds
    for (double alpha : {0.0, 0.2, 0.45}) {
        for (double beta : {1.0, 0.6, 0.35}) {
            const PeakShape q = hn_peak_shape(alpha, beta);
            const PeakShape r = shape_from_widths(q.left_width, q.right_width);
            EXPECT_NEAR(r.alpha, alpha, 1e-9) << alpha << " " << beta;
            EXPECT_NEAR(r.beta, beta, 1e-9) << alpha << " " << beta;
        }
    }
}

struct RelaxationCase {
    const char *name;
    double delta_eps, tau, alpha, beta;
    double tau_decades, alpha_error, beta_error;  // the accuracy the README states
};

class OneRelaxation : public ::testing::TestWithParam<RelaxationCase> {};

TEST_P(OneRelaxation, PeakOfTheDerivativeLossGivesTheTerm) {
    const RelaxationCase &t = GetParam();
    const Spectrum s = spectrum_of({{"epsinf", 3},
                                    {"sigmadc", 1e-18},
                                    {"Deltaeps1", t.delta_eps},
                                    {"tauHN1", t.tau},
                                    {"alphaHN1", t.alpha},
                                    {"betaHN1", t.beta}},
                                   7);
    const SpectrumEstimates e = estimate_spectrum(s);
    ASSERT_FALSE(e.relaxations.empty());
    EXPECT_TRUE(e.drc.empty());
    const RelaxationEstimate &r = e.relaxations.front();
    EXPECT_TRUE(r.in_window);
    EXPECT_LT(decades(r.tau, t.tau), t.tau_decades) << r.tau;
    EXPECT_LT(decades(r.delta_eps, t.delta_eps), 0.06) << r.delta_eps;  // within 15 %
    EXPECT_NEAR(r.alpha, t.alpha, t.alpha_error);
    EXPECT_NEAR(r.beta, t.beta, t.beta_error);
    EXPECT_NEAR(e.eps_inf, 3, 0.3);
    // no other peak stands out of the noise
    for (std::size_t k = 1; k < e.relaxations.size(); ++k) EXPECT_FALSE(e.relaxations[k].in_window);
}

INSTANTIATE_TEST_SUITE_P(
    Estimate, OneRelaxation,
    ::testing::Values(RelaxationCase{"debye", 5, 1e-3, 0, 1, 0.05, 0.05, 0.1},
                      RelaxationCase{"colecole", 10, 1e-5, 0.3, 1, 0.15, 0.1, 0.2},
                      RelaxationCase{"havneg", 4, 1e-2, 0.2, 0.6, 0.3, 0.15, 0.4}),
    [](const ::testing::TestParamInfo<RelaxationCase> &i) { return std::string(i.param.name); });

// A stop asked while the peaks' shapes are matched (SIGINT or SIGTERM in
// --auto, Ctrl-C in the module's guess) ends the estimates there; one never
// asked to stop changes nothing.
TEST(Estimate, AStopAbandonsTheEstimatesAtTheFirstPeakShape) {
    const Spectrum s = spectrum_of({{"epsinf", 3}, {"Deltaeps1", 5}, {"tauHN1", 1e-3}}, 7);
    int asked = 0;
    EXPECT_THROW(estimate_spectrum(s,
                                   [&] {
                                       ++asked;
                                       return true;
                                   }),
                 EstimatesInterrupted);
    EXPECT_EQ(asked, 1);
    const SpectrumEstimates plain = estimate_spectrum(s),
                            asking = estimate_spectrum(s, [] { return false; });
    ASSERT_EQ(asking.relaxations.size(), plain.relaxations.size());
    for (std::size_t k = 0; k < plain.relaxations.size(); ++k) {
        EXPECT_EQ(asking.relaxations[k].tau, plain.relaxations[k].tau);
        EXPECT_EQ(asking.relaxations[k].delta_eps, plain.relaxations[k].delta_eps);
    }
    EXPECT_EQ(asking.eps_inf, plain.eps_inf);
}

TEST(Estimate, PureConductivityIsAPlateauOfSigma) {
    const Spectrum s = spectrum_of({{"epsinf", 4}, {"sigmadc", 1e-8}}, 11);
    const SpectrumEstimates e = estimate_spectrum(s);
    EXPECT_TRUE(e.conduction.plateau);
    EXPECT_LT(decades(e.conduction.sigma_dc, 1e-8), 0.01);  // within 2.5 %
    EXPECT_NEAR(e.eps_inf, 4, 0.2);
    EXPECT_TRUE(e.drc.empty());
    for (const RelaxationEstimate &r : e.relaxations) EXPECT_FALSE(r.in_window) << r.peak_frequency;
}

// A loss-free dielectric whose loss the instrument writes as 0 (or, offset,
// as small negative numbers): no conductivity the window could show, where
// the estimate was 10^289 S/cm, read off the largest double.
TEST(Estimate, ALossFreeSpectrumHasNoConductivity) {
    for (double loss : {0.0, -1e-6}) {
        Spectrum s = spectrum_of({{"epsinf", 2.5}, {"sigmadc", 1e-18}}, 19);
        for (double &e2 : s.eps_imag) e2 = loss;
        const SpectrumEstimates e = estimate_spectrum(s);
        EXPECT_FALSE(e.conduction.plateau) << loss;
        // its loss at the lowest frequency below a thousandth of eps'
        const double w_min = 2 * 3.141592653589793 * s.frequency.front();
        EXPECT_LT(e.conduction.sigma_dc / (w_min * 8.854187817e-14), 1e-3 * 2.5)
            << loss << ": " << e.conduction.sigma_dc;
        EXPECT_NEAR(e.eps_inf, 2.5, 0.1) << loss;
        EXPECT_TRUE(e.relaxations.empty()) << loss;
        EXPECT_TRUE(e.drc.empty()) << loss;
    }
}

TEST(Estimate, UniversalResponseIsThePowerLawAboveThePlateau) {
    const Spectrum s =
        spectrum_of({{"epsinf", 4}, {"sigmadc", 1e-8}, {"nuc", 100}, {"s", 0.6}}, 13);
    const SpectrumEstimates e = estimate_spectrum(s);
    EXPECT_TRUE(e.conduction.plateau);
    EXPECT_TRUE(e.conduction.udr);
    EXPECT_LT(decades(e.conduction.sigma_dc, 1e-8), 0.05);
    EXPECT_NEAR(e.conduction.s, 0.6, 0.1);
    EXPECT_LT(decades(e.conduction.nu_c, 100), 0.5);
}

TEST(Estimate, ElectrodeStepIsADistributedRcElement) {
    // a leaky blocking layer (C/eps0 ~ 1100, R = 1e9 Ohm cm) before a bulk of
    // 1e-6 S/cm: the step near sigma/C/(2 pi) ~ 1.6 kHz
    const Spectrum s =
        spectrum_of({{"epsinf", 5}, {"sigmadc", 1e-6}, {"R1", 1e9}, {"C1", 1e-10}}, 17);
    const SpectrumEstimates e = estimate_spectrum(s);
    EXPECT_TRUE(e.conduction.plateau);
    EXPECT_LT(decades(e.conduction.sigma_dc, 1e-6), 0.02);
    ASSERT_EQ(e.drc.size(), 1u);
    EXPECT_LT(decades(e.drc[0].R, 1e9), 0.1) << e.drc[0].R;
    EXPECT_LT(decades(e.drc[0].C, 1e-10), 0.1) << e.drc[0].C;
    EXPECT_NEAR(e.drc[0].alpha, 0, 0.1);
    EXPECT_NEAR(e.drc[0].beta, 1, 0.15);
    for (const RelaxationEstimate &r : e.relaxations) EXPECT_FALSE(r.in_window) << r.peak_frequency;
    EXPECT_NEAR(e.eps_inf, 5, 0.5);
}

// Windows of thousands of points (a dense sweep, 4400 points a decade) are
// kept by running sums; the regression is still the least-squares quadratic
// of the points the window holds, here solved anew in long double about
// each point.
TEST(LocalQuadratic, AWideWindowIsTheLeastSquaresQuadraticOfItsPoints) {
    const std::size_t n = 40000;
    const double half_width = 0.25 * std::log(10.0);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        // ln f over 9 decades, unevenly spaced; y a step of ln eps' with noise
        x[i] = std::log(1e-2) + 9 * std::log(10.0) * (i + jitter(rng)) / n;
        y[i] = std::log(3 + 5 / (1 + std::exp(2 * (x[i] - 3)))) + noise(rng);
    }
    const std::vector<LocalFit> fit = local_quadratic(x, y, half_width, 0.01);
    for (std::size_t i = 0; i < n; i += i < 5000 || i > n - 5000 ? 97 : 997) {
        long double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
        std::size_t points = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t apart = j > i ? j - i : i - j;
            if (std::fabs(x[j] - x[i]) > half_width && apart > 2) continue;
            const long double d = static_cast<long double>(x[j]) - x[i];
            long double p = 1;
            for (int k = 0; k < 5; ++k, p *= d) {
                s[k] += p;
                if (k < 3) t[k] += p * y[j];
            }
            ++points;
        }
        ASSERT_GT(points, 1024u) << i;
        // [s0 s1 s2; s1 s2 s3; s2 s3 s4] (c0, c1, c2) = t
        const long double det = s[0] * (s[2] * s[4] - s[3] * s[3]) -
                                s[1] * (s[1] * s[4] - s[2] * s[3]) +
                                s[2] * (s[1] * s[3] - s[2] * s[2]);
        const long double c0 =
            (t[0] * (s[2] * s[4] - s[3] * s[3]) - s[1] * (t[1] * s[4] - s[3] * t[2]) +
             s[2] * (t[1] * s[3] - s[2] * t[2])) /
            det;
        const long double c1 =
            (s[0] * (t[1] * s[4] - s[3] * t[2]) - t[0] * (s[1] * s[4] - s[2] * s[3]) +
             s[2] * (s[1] * t[2] - t[1] * s[2])) /
            det;
        const long double c1_error = 0.01L * std::sqrt((s[0] * s[4] - s[2] * s[2]) / det);
        EXPECT_NEAR(fit[i].value, static_cast<double>(c0), 1e-10) << i;
        EXPECT_NEAR(fit[i].slope, static_cast<double>(c1), 1e-9) << i;
        EXPECT_NEAR(fit[i].slope_error, static_cast<double>(c1_error), 1e-9 * c1_error) << i;
    }
}

}  // namespace
}  // namespace zavo_host
