// The electrode or interface steps below the bulk plateau, as the
// distributed RC elements in series with the sample.
#include <algorithm>
#include <cmath>
#include <limits>

#include "estimate_parts.h"
#include "math_constants.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
std::vector<DrcEstimate> electrode_steps(const SpectrumCurves &c, const ConductionEstimate &cond,
                                         const FlatRun *bulk, const std::vector<FlatRun> &runs,
                                         const std::vector<RelaxationEstimate> &peaks, double f_min,
                                         std::vector<bool> &is_drc) {
    std::vector<DrcEstimate> drc;
    if (cond.plateau) {
        const std::size_t at = bulk->flattest;
        const bool raised = c.eps_real.front() > 10 * c.eps_real[at];
        const bool falling = c.sigma_real.front() < 0.7 * cond.sigma_dc;
        if (raised && falling) {
            // the steps below the plateau, the nearest first
            std::vector<std::size_t> below;
            for (std::size_t k = 0; k < peaks.size(); ++k)
                if (peaks[k].peak_frequency < cond.plateau_low) below.push_back(k);
            std::sort(below.begin(), below.end(), [&](std::size_t a, std::size_t b) {
                return peaks[a].peak_frequency > peaks[b].peak_frequency;
            });
            double sigma_high = cond.sigma_dc;
            double rho_above = 1 / sigma_high;  // resistivity of what lies above the step
            for (std::size_t m = 0; m < below.size() && m < 2; ++m) {
                const RelaxationEstimate &p = peaks[below[m]];
                is_drc[below[m]] = true;
                // the level below this step: the next plateau down, or the
                // window's lowest sigma' when it flattens there
                double sigma_low = kNaN;
                const double next = m + 1 < below.size() ? peaks[below[m + 1]].peak_frequency : 0;
                for (const FlatRun &r : runs)
                    if (c.frequency[r.hi] < p.peak_frequency && c.frequency[r.lo] > next &&
                        c.sigma_real[r.flattest] < 0.7 * sigma_high)
                        sigma_low = c.sigma_real[r.flattest];
                DrcEstimate e;
                e.step_frequency = p.peak_frequency;
                e.alpha = p.alpha;
                e.beta = p.beta;
                e.R =
                    std::isfinite(sigma_low) ? 1 / sigma_low - rho_above : 3 / c.sigma_real.front();
                if (!(e.R > 0)) e.R = rho_above;
                // the step of a layer R || C in series with a resistivity rho:
                // delta eps = C/eps0 (R/(R + rho))^2
                const double k = e.R / (e.R + rho_above);
                e.C = kEpsilon0 * p.delta_eps / (k * k);
                drc.push_back(e);
                rho_above += e.R;
                sigma_high = 1 / rho_above;
            }
            if (drc.empty()) {
                // a step whose frequency lies below the window: its capacity
                // from the lowest eps', its resistance beyond the lowest sigma'
                DrcEstimate e;
                e.step_frequency = f_min / 3;
                e.C = kEpsilon0 * 1.5 * c.eps_real.front();
                e.R = std::max(3 / c.sigma_real.front(), 10 / (2 * kPi * f_min * e.C));
                e.alpha = 0.1;
                drc.push_back(e);
            }
        }
    }
    return drc;
}

}  // namespace zavo_host
