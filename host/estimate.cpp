// The readings are those of the derivative technique (the loss from the
// slope of eps', free of the conduction term, relaxation_estimate.cpp) and
// of the conductivity representation (conduction_estimate.cpp), with the
// electrode or interface steps between them (drc_estimate.cpp); here they
// are taken in turn, and eps_inf from what they leave at the top of the
// window.
#include "estimate.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

#include "estimate_parts.h"
#include "math_constants.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

std::vector<double> sorted_eps_real(const Spectrum &spectrum) {
    std::vector<std::size_t> order(spectrum.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return spectrum.frequency[a] < spectrum.frequency[b];
    });
    std::vector<double> e;
    for (std::size_t k : order) e.push_back(spectrum.eps_real[k]);
    return e;
}

}  // namespace

SpectrumEstimates estimate_spectrum(const Spectrum &spectrum, const std::function<bool()> &stop) {
    const SpectrumCurves c = spectrum_curves(spectrum);
    const std::size_t n = c.frequency.size();
    SpectrumEstimates est;
    if (n == 0) return est;
    est.f_min = c.frequency.front();
    est.f_max = c.frequency.back();
    std::vector<double> lf(n);  // log10 f
    for (std::size_t i = 0; i < n; ++i) lf[i] = std::log10(c.frequency[i]);
    const double eps_min = *std::min_element(c.eps_real.begin(), c.eps_real.end());
    const std::vector<double> raw_eps = sorted_eps_real(spectrum);
    est.low_frequency_rise = c.eps_real.front() > 3 * eps_min;

    const std::vector<FlatRun> runs = flat_runs(c, lf);
    const FlatRun *bulk = bulk_plateau(runs, c, eps_min);
    est.conduction = dc_conduction(c, bulk, est.f_min);
    ConductionEstimate &cond = est.conduction;
    const LossPeaks found = loss_peaks(c, lf, raw_eps, stop);
    std::vector<bool> is_drc(found.peaks.size(), false);
    est.drc = electrode_steps(c, cond, bulk, runs, found.peaks, est.f_min, is_drc);
    est.relaxations = relaxations(c, found, is_drc, est.f_min, est.f_max, est.drc.empty());
    universal_response(c, est.relaxations, bulk, est.f_min, est.f_max, cond);

    // --- eps_inf: the highest-frequency eps' less what the estimated terms
    // still add there
    const double f_top = est.f_max, w_top = 2 * kPi * f_top;
    double rest = 0;
    for (const RelaxationEstimate &r : est.relaxations) {
        const std::complex<double> z =
            std::pow(std::complex<double>(0, w_top * r.tau), 1 - r.alpha);
        rest += std::real(r.delta_eps / std::pow(1.0 + z, r.beta));
    }
    if (cond.udr)
        rest += cond.sigma_dc * std::pow(f_top / cond.nu_c, cond.s) * std::tan(cond.s * kPi / 2) /
                (w_top * kEpsilon0);
    const double top_eps = c.eps_real.back();
    est.eps_inf = std::max(top_eps - rest, 0.1 * top_eps);
    if (top_eps > 1) est.eps_inf = std::max(est.eps_inf, 1.0);
    return est;
}

}  // namespace zavo_host
