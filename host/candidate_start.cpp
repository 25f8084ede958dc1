#include "candidate_start.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "math_constants.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

// Makes a parameter varied within [min, max], with the start pulled inside. A negative position is
// skipped, so callers need not ask whether the function has the parameter. min must not exceed
// max, as std::clamp requires.
void set(ParameterSetup &setup, int at, double value, double min, double max, bool log) {
    if (at < 0) return;
    ParameterSetting &s = setup[static_cast<std::size_t>(at)];
    s.vary = true;
    s.min = min;
    s.max = max;
    s.log = log;
    s.value = std::clamp(value, min, max);
}

void fix(ParameterSetup &setup, int at, double value) {
    if (at < 0) return;
    ParameterSetting &s = setup[static_cast<std::size_t>(at)];
    // Resetting the whole setting first clears bounds and scale left from before, so just the
    // value is carried.
    s = ParameterSetting{};
    s.value = value;
}

// A relaxation seed list of `count` terms: the estimated ones, in-window
// first; when there are too few, the strongest split in two a decade apart.
// With `split`, the strongest is split even when enough are estimated: two
// peaks merged into one is the estimates' commonest miss.
std::vector<RelaxationEstimate> relaxation_seeds(const SpectrumEstimates &e, int count,
                                                 bool split) {
    std::vector<RelaxationEstimate> seeds(e.relaxations.begin(), e.relaxations.end());
    // Splitting adds one term, so one place is kept free. For 3 terms with split, the first 2
    // estimates stay and the stronger of them becomes two. A count of 0 must come without split,
    // or keep would be negative; the caller sees to that.
    const int keep = split ? count - 1 : count;
    if (seeds.size() > static_cast<std::size_t>(keep)) seeds.resize(static_cast<std::size_t>(keep));
    while (seeds.size() < static_cast<std::size_t>(count)) {
        // Without any estimate the first term is put at the geometric middle of the window: for 1
        // Hz to 10 kHz that is 100 Hz, tau about 1.6e-3 s. Further terms then come from splitting
        // it.
        if (seeds.empty()) {
            RelaxationEstimate r;
            r.tau = 1 / (2 * kPi * std::sqrt(e.f_min * e.f_max));
            r.delta_eps = std::max(0.1 * e.eps_inf, 1e-3);
            r.alpha = 0.2;
            r.beta = 0.8;
            seeds.push_back(r);
            continue;
        }
        auto strongest = std::max_element(
            seeds.begin(), seeds.end(),
            [](const auto &a, const auto &b) { return a.delta_eps < b.delta_eps; });
        // Both halves are copies, and the first is written back before push_back, which may move
        // the vector and invalidate the iterator. A term with tau 1e-3 s and delta eps 4 becomes
        // two with delta eps 2, at about 3.2e-3 s and 3.2e-4 s.
        RelaxationEstimate a = *strongest, b = *strongest;
        a.tau *= std::sqrt(10.0);
        b.tau /= std::sqrt(10.0);
        a.delta_eps /= 2;
        b.delta_eps /= 2;
        a.alpha = b.alpha = std::max(0.0, strongest->alpha - 0.1);
        *strongest = a;
        seeds.push_back(b);
    }
    // Term k of the model gets the k-th shortest tau, whatever the strength or the order in which
    // the seeds were made.
    std::sort(seeds.begin(), seeds.end(),
              [](const auto &a, const auto &b) { return a.tau < b.tau; });
    return seeds;
}

// The range of eps', eps'' and sigma' of the spectrum.
struct Extent {
    double eps_min, eps_max, sigma_min, sigma_max, f_min, f_max;
};

Extent extent_of(const Spectrum &s) {
    Extent x{std::numeric_limits<double>::max(), 0, std::numeric_limits<double>::max(), 0,
             std::numeric_limits<double>::max(), 0};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double e1 = std::fabs(s.eps_real[i]),
                     sig = 2 * kPi * s.frequency[i] * kEpsilon0 * std::fabs(s.eps_imag[i]);
        // Zeros are kept out of the minima, which serve as lower bounds on log scales and as
        // divisors; a zero there would break both.
        if (e1 > 0) x.eps_min = std::min(x.eps_min, e1);
        x.eps_max = std::max(x.eps_max, e1);
        if (sig > 0) x.sigma_min = std::min(x.sigma_min, sig);
        x.sigma_max = std::max(x.sigma_max, sig);
        x.f_min = std::min(x.f_min, s.frequency[i]);
        x.f_max = std::max(x.f_max, s.frequency[i]);
    }
    // If eps' is zero throughout, its minimum still holds the largest double, so both ends are
    // replaced by a usable positive number. The same goes for sigma' below.
    if (!(x.eps_max > 0)) x.eps_min = x.eps_max = 1;
    if (!(x.sigma_max > 0)) x.sigma_min = x.sigma_max = 1e-12;
    return x;
}

// A parameter the file names, as the file sets it; one it varies and gives
// no value starts at the estimate, within the bounds it has, or where the
// candidate leaves its element out, is switched off with it (varied, it
// would start at the descriptor's default, which its bounds may exclude).
ParameterSetting kept_beside(const ParameterSetting &file, const ParameterSetting &estimate) {
    if (!file.vary || file.value_from_file) return file;
    if (!estimate.vary) return estimate;
    ParameterSetting s = file;
    s.value = std::clamp(estimate.value, s.min, s.max);
    return s;
}

}  // namespace

ParameterSetup start_from_estimates(const FunctionInfo &function, const Spectrum &spectrum,
                                    const SpectrumEstimates &e, const ModelElements &m,
                                    const ParameterOverrides *overrides, bool split) {
    const ElementPositions at(function);
    const Extent x = extent_of(spectrum);
    ParameterSetup setup(function.parameters.size());
    for (std::size_t i = 0; i < setup.size(); ++i)
        setup[i].value = function.parameters[i].default_value;

    const double w_min = 2 * kPi * x.f_min, w_max = 2 * kPi * x.f_max;
    const double tau_lo = 1e-3 / w_max, tau_hi = 1e3 / w_min;
    // eps' below a thousandth everywhere (a conductor's, or a spectrum in
    // other units) leaves ten times its largest under the floor of 0.01:
    // the bounds are then that floor and a decade above it, never reversed
    const double eps_inf_max = 10 * x.eps_max >= 1e-2 ? 10 * x.eps_max : 1e-1;
    set(setup, at.eps_inf, e.eps_inf, 1e-2, eps_inf_max, true);
    set(setup, at.sigma_dc, e.conduction.sigma_dc, 1e-6 * x.sigma_min, 1e6 * x.sigma_max, true);
    if (m.udr) {
        set(setup, at.nu_c, e.conduction.nu_c, 1e-3 * x.f_min, 1e3 * x.f_max, true);
        set(setup, at.s, e.conduction.s, 0.01, 0.98, false);
    } else {
        fix(setup, at.s, 0);
        fix(setup, at.nu_c, 0);
    }
    const std::vector<RelaxationEstimate> seeds = relaxation_seeds(e, m.hn, split && m.hn >= 2);
    for (int k = 0; k < 3; ++k) {
        if (k < m.hn) {
            const RelaxationEstimate &r = seeds[static_cast<std::size_t>(k)];
            set(setup, at.delta_eps[k], r.delta_eps, 1e-4 * x.eps_min, 100 * x.eps_max, true);
            set(setup, at.tau_hn[k], r.tau, tau_lo, tau_hi, true);
            // a moderate shape to start from: the extreme ones of a noisy
            // match send the first steps astray
            set(setup, at.alpha_hn[k], std::min(r.alpha, 0.4), 0, 0.95, false);
            set(setup, at.beta_hn[k], std::max(r.beta, 0.4), 0.05, 1, false);
        } else {
            fix(setup, at.delta_eps[k], 0);
            fix(setup, at.tau_hn[k], 0);
            fix(setup, at.alpha_hn[k], 0);
            fix(setup, at.beta_hn[k], 1);
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (k < m.drc) {
            DrcEstimate d;
            if (static_cast<std::size_t>(k) < e.drc.size()) {
                d = e.drc[static_cast<std::size_t>(k)];
            } else {
                // a step below the window, a decade beyond any estimated one
                const double scale = std::pow(10.0, k + 1 - static_cast<int>(e.drc.size()));
                d.C = kEpsilon0 * 1.5 * x.eps_max * scale;
                d.R = 3 * scale / x.sigma_min;
                d.alpha = 0.1;
            }
            set(setup, at.R[k], d.R, 1e-6 / x.sigma_max, 1e6 / x.sigma_min, true);
            set(setup, at.C[k], d.C, kEpsilon0 * 1e-3 * x.eps_min, kEpsilon0 * 1e3 * x.eps_max,
                true);
            set(setup, at.alpha_drc[k], d.alpha, 0, 0.95, false);
            set(setup, at.beta_drc[k], d.beta, 0.05, 1, false);
        } else {
            fix(setup, at.R[k], 0);
            fix(setup, at.C[k], 0);
            fix(setup, at.alpha_drc[k], 0);
            fix(setup, at.beta_drc[k], 1);
        }
    }
    if (at.has_dyre()) {
        if (m.dyre) set(setup, at.tau_d, 1 / (2 * kPi * e.conduction.nu_c), tau_lo, tau_hi, true);
        else fix(setup, at.tau_d, 0);
    }
    if (overrides != nullptr)
        for (std::size_t i = 0; i < setup.size(); ++i)
            if (overrides->named[i]) setup[i] = kept_beside(overrides->setup[i], setup[i]);
    return setup;
}

}  // namespace zavo_host
