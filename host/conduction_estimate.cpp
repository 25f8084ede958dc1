// The conductivity representation: the DC plateau of sigma' and Jonscher's
// universal response rising above it.
#include <algorithm>
#include <cmath>
#include <complex>

#include "estimate_parts.h"
#include "math_constants.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
std::vector<FlatRun> flat_runs(const SpectrumCurves &c, const std::vector<double> &lf) {
    const std::size_t n = c.frequency.size();
    std::vector<FlatRun> runs;
    for (std::size_t i = 0; i < n;) {
        if (std::fabs(c.sigma_slope[i]) >= 0.15) {
            ++i;
            continue;
        }
        FlatRun r{i, i, i};
        while (r.hi + 1 < n && std::fabs(c.sigma_slope[r.hi + 1]) < 0.15) ++r.hi;
        for (std::size_t j = r.lo; j <= r.hi; ++j)
            if (std::fabs(c.sigma_slope[j]) < std::fabs(c.sigma_slope[r.flattest])) r.flattest = j;
        // a plateau spans three points or a third of a decade
        if (r.hi - r.lo >= 2 || lf[r.hi] - lf[r.lo] >= 0.33) runs.push_back(r);
        i = r.hi + 1;
    }
    return runs;
}

const FlatRun *bulk_plateau(const std::vector<FlatRun> &runs, const SpectrumCurves &c,
                            double eps_min) {
    const FlatRun *bulk = nullptr;
    for (const FlatRun &r : runs)
        if (c.eps_real[r.flattest] <= 30 * eps_min) {
            bulk = &r;
            break;
        }
    if (bulk == nullptr)
        for (const FlatRun &r : runs)
            if (bulk == nullptr || c.eps_real[r.flattest] < c.eps_real[bulk->flattest]) bulk = &r;
    return bulk;
}

ConductionEstimate dc_conduction(const SpectrumCurves &c, const FlatRun *bulk, double f_min) {
    ConductionEstimate cond;
    if (bulk != nullptr) {
        cond.plateau = true;
        cond.sigma_dc = c.sigma_real[bulk->flattest];
        cond.plateau_low = c.frequency[bulk->lo];
        cond.plateau_high = c.frequency[bulk->hi];
    } else {
        // no plateau: conduction below what the window shows, or just at its
        // low end when sigma' is still flattening there
        const double smallest = *std::min_element(c.sigma_real.begin(), c.sigma_real.end());
        cond.sigma_dc = c.sigma_slope.front() < 0.6 ? 0.5 * c.sigma_real.front() : 0.01 * smallest;
        cond.plateau_low = cond.plateau_high = f_min;
    }
    return cond;
}

void universal_response(const SpectrumCurves &c, const std::vector<RelaxationEstimate> &relaxations,
                        const FlatRun *bulk, double f_min, double f_max, ConductionEstimate &cond) {
    const std::size_t n = c.frequency.size();
    // sigma' less omega eps0 eps''_HN of the estimated relaxations, rising
    // above twice its plateau where it is at least half of sigma'
    std::vector<double> conduction_rest(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * kPi * c.frequency[i];
        double loss = 0;
        for (const RelaxationEstimate &r : relaxations) {
            const std::complex<double> z =
                std::pow(std::complex<double>(0, w * r.tau), 1 - r.alpha);
            loss -= std::imag(r.delta_eps / std::pow(1.0 + z, r.beta));
        }
        conduction_rest[i] = c.sigma_real[i] - w * kEpsilon0 * loss;
    }
    if (cond.plateau) {
        std::vector<std::size_t> rising;
        for (std::size_t i = bulk->hi; i < n; ++i)
            if (conduction_rest[i] > 2 * cond.sigma_dc &&
                conduction_rest[i] > 0.5 * c.sigma_real[i])
                rising.push_back(i);
        if (rising.size() >= 3) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0, m = 0;
            for (std::size_t i : rising) {
                const double xv = std::log(c.frequency[i]),
                             yv = std::log(conduction_rest[i] - cond.sigma_dc);
                sx += xv, sy += yv, sxx += xv * xv, sxy += xv * yv, m += 1;
            }
            const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
            if (slope > 0.05 && slope < 1.2) {
                cond.udr = true;
                cond.s = std::clamp(slope, 0.1, 0.9);
                // sigma' = sigma_dc (1 + (f/nu_c)^s): nu_c where the power law
                // fitted above reaches sigma_dc
                const double intercept = (sy - slope * sx) / m;
                cond.nu_c = std::exp((std::log(cond.sigma_dc) - intercept) / slope);
                cond.nu_c = std::clamp(cond.nu_c, f_min / 100, f_max * 100);
            }
        }
    }
    if (!cond.udr) cond.nu_c = std::sqrt(f_min * f_max);
}

}  // namespace zavo_host
