// The estimators on noise-free spectra, as `zavo eval` writes them: their
// values lie off a smooth curve by rounding alone, and the estimates find
// the elements the spectrum was made of, no more, also on thousands of
// points and where eps' is flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "candidate_models.h"
#include "estimate.h"
#include "parameters.h"
#include "plugin.h"
#include "synthetic.h"
#include "test_plugin.h"

namespace zavo_host {
namespace {

struct NoiseFreeCase {
    const char *name;
    std::map<std::string, double> set;  // function 0 at its defaults but these
    double start, stop;                 // Hz
    std::size_t points;
    std::vector<double> tau;  // the HN terms' tau, in the window
    int drc;
    bool udr;
};

void PrintTo(const NoiseFreeCase &c, std::ostream *os) { *os << c.name; }

class NoiseFree : public ::testing::TestWithParam<NoiseFreeCase> {};

// |log10(a / b)|
double decades(double a, double b) { return std::fabs(std::log10(a / b)); }

TEST_P(NoiseFree, TheEstimatesFindTheElementsTheSpectrumWasMadeOf) {
    const NoiseFreeCase &t = GetParam();
    const FunctionInfo function = plugin().describe(0);
    std::vector<double> truth;
    for (const ParameterInfo &p : function.parameters) truth.push_back(p.default_value);
    for (const auto &[name, value] : t.set)
        truth[static_cast<std::size_t>(find_parameter(function, name)->position)] = value;
    const Spectrum s = model_spectrum(plugin(), function, truth, t.start, t.stop, t.points);
    const SpectrumEstimates e = estimate_spectrum(s);

    std::vector<double> found;
    for (const RelaxationEstimate &r : e.relaxations)
        if (r.in_window) found.push_back(r.tau);
    ASSERT_EQ(found.size(), t.tau.size());
    std::sort(found.begin(), found.end());
    std::vector<double> made = t.tau;
    std::sort(made.begin(), made.end());
    for (std::size_t k = 0; k < made.size(); ++k)
        EXPECT_LT(decades(found[k], made[k]), 0.1) << found[k];
    EXPECT_EQ(e.drc.size(), static_cast<std::size_t>(t.drc));
    EXPECT_EQ(e.conduction.plateau && e.conduction.udr, t.udr);
    const ModelElements m = estimated_model(function, e);
    EXPECT_EQ(m.hn, static_cast<int>(t.tau.size()));
    EXPECT_EQ(m.drc, t.drc);
    EXPECT_EQ(m.udr, t.udr);
    EXPECT_LT(decades(e.eps_inf, t.set.at("epsinf")), 0.005) << e.eps_inf;  // within 1 %
    if (t.tau.empty() && t.drc == 0 && !t.udr) {
        // a bare conductivity: its plateau everywhere, and not even a rise
        // at an edge, so that the model of sigma_dc and eps_inf alone is a
        // candidate
        EXPECT_TRUE(e.relaxations.empty()) << e.relaxations.size();
        EXPECT_TRUE(e.conduction.plateau);
        EXPECT_LT(decades(e.conduction.sigma_dc, t.set.at("sigmadc")), 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Estimate, NoiseFree,
    ::testing::Values(NoiseFreeCase{"conductivity_3000_points",
                                    {{"epsinf", 3}, {"sigmadc", 1e-8}},
                                    1,
                                    1e6,
                                    3000,
                                    {},
                                    0,
                                    false},
                      NoiseFreeCase{"strong_conductivity_100_points",
                                    {{"epsinf", 3}, {"sigmadc", 1e-3}},
                                    0.01,
                                    1e7,
                                    100,
                                    {},
                                    0,
                                    false},
                      NoiseFreeCase{"strong_conductivity_1000_points",
                                    {{"epsinf", 3}, {"sigmadc", 1e-3}},
                                    0.01,
                                    1e7,
                                    1000,
                                    {},
                                    0,
                                    false},
                      NoiseFreeCase{
                          "debye_3000_points",
                          {{"epsinf", 3}, {"sigmadc", 1e-12}, {"Deltaeps1", 10}, {"tauHN1", 1e-4}},
                          0.01,
                          1e7,
                          3000,
                          {1e-4},
                          0,
                          false},
                      NoiseFreeCase{"two_relaxations",
                                    {{"epsinf", 3},
                                     {"sigmadc", 1e-13},
                                     {"Deltaeps1", 5},
                                     {"tauHN1", 1e-5},
                                     {"alphaHN1", 0.1},
                                     {"Deltaeps2", 3},
                                     {"tauHN2", 3e-3},
                                     {"betaHN2", 0.7}},
                                    0.01,
                                    1e7,
                                    300,
                                    {1e-5, 3e-3},
                                    0,
                                    false},
                      NoiseFreeCase{"two_relaxations_and_an_electrode_step",
                                    {{"epsinf", 3},
                                     {"sigmadc", 1e-8},
                                     {"R1", 1e10},
                                     {"C1", 1e-10},
                                     {"Deltaeps1", 10},
                                     {"tauHN1", 1e-4},
                                     {"Deltaeps2", 5},
                                     {"tauHN2", 1e-6},
                                     {"alphaHN2", 0.2}},
                                    0.01,
                                    1e7,
                                    300,
                                    {1e-4, 1e-6},
                                    1,
                                    false},
                      // a dense sweep: 2200 points a decade, the smoothing
                      // windows wider than a thousand points
                      NoiseFreeCase{"two_relaxations_and_an_electrode_step_20000_points",
                                    {{"epsinf", 3},
                                     {"sigmadc", 1e-8},
                                     {"R1", 1e10},
                                     {"C1", 1e-10},
                                     {"Deltaeps1", 10},
                                     {"tauHN1", 1e-4},
                                     {"Deltaeps2", 5},
                                     {"tauHN2", 1e-6},
                                     {"alphaHN2", 0.2}},
                                    0.01,
                                    1e7,
                                    20000,
                                    {1e-4, 1e-6},
                                    1,
                                    false},
                      NoiseFreeCase{"electrode_step",
                                    {{"epsinf", 5}, {"sigmadc", 1e-6}, {"R1", 1e9}, {"C1", 1e-10}},
                                    0.01,
                                    1e7,
                                    300,
                                    {},
                                    1,
                                    false},
                      NoiseFreeCase{"universal_response",
                                    {{"epsinf", 4}, {"sigmadc", 1e-8}, {"nuc", 100}, {"s", 0.6}},
                                    0.01,
                                    1e7,
                                    1000,
                                    {},
                                    0,
                                    true}),
    [](const ::testing::TestParamInfo<NoiseFreeCase> &i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zavo_host
