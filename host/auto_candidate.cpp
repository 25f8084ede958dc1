/*
 * Turns a finished fit into the figures and flags by which candidate models are compared, then
 * picks one. assess_candidate reads a candidate's elements, start and fit and fills in the rest;
 * choose_candidate looks only at those results, so it must run after them. Both the determinacy
 * test and the switched-off test rest on at_bound.
 */
#include "auto_candidate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "determinacy.h"
#include "math_constants.h"

namespace zavo_host {
bool at_bound(const ParameterSetting &s, double value, bool lower) {
    const double bound = lower ? s.min : s.max;
    if (!std::isfinite(bound)) return false;
    // Relative closeness on a log scale: with a bound of 100, 100.05 counts as on it (ln 1.0005 is
    // about 0.0005) and 100.2 does not. A bound of zero has no logarithm and takes the linear test
    // below.
    if (s.log && bound > 0 && value > 0) return std::fabs(std::log(value / bound)) < 1e-3;
    return std::fabs(value - bound) < 1e-4 * std::max(1.0, std::fabs(bound));
}

void assess_candidate(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                      Weighting weighting, AutoCandidate &c) {
    const FitResult &fit = c.fit;
    c.free_parameters = static_cast<int>(fit.varied.size());
    const double n = 2.0 * static_cast<double>(fit.points);
    const double k = c.free_parameters;
    // A perfect fit has chi2 = 0; the floor keeps both logarithms finite.
    const double chi2 = std::max(fit.chi2, std::numeric_limits<double>::min());
    c.aic = n * std::log(chi2 / n) + 2 * k;
    c.bic = n * std::log(chi2 / n) + k * std::log(n);
    // undetermined: a parameter the data do not fix to within a decade (log
    // scale) or to within the whole range of an exponent (linear scale)
    // (a parameter held at a bound is not asked about: the bound fixes it)
    ParameterSetup solved = continue_from(c.start, fit);
    for (ParameterSetting &s : solved)
        if (s.vary && (at_bound(s, s.value, true) || at_bound(s, s.value, false))) s.vary = false;
    const std::vector<int> free = varied_positions(solved);
    const Determinacy d = determinacy(plugin, function, spectrum, solved, weighting);
    c.condition = d.condition;
    // With nothing left free, a determinacy that was not computed is no evidence against the
    // candidate.
    c.undetermined = !free.empty() && !d.computed;
    if (d.computed)
        for (std::size_t j = 0; j < free.size(); ++j) {
            // sigma runs over the free parameters only, so j is mapped back to a position in the
            // full setup.
            const std::size_t i = static_cast<std::size_t>(free[j]);
            if (!std::isfinite(d.sigma[j]) || d.sigma[j] > (c.start[i].log ? kLn10 : 1.0))
                c.undetermined = true;
        }
    const ElementPositions at(function);
    auto off = [&](int pos, bool lower) {
        // A negative position means the function lacks the parameter.
        if (pos < 0) return false;
        const std::size_t i = static_cast<std::size_t>(pos);
        return c.start[i].vary && at_bound(c.start[i], fit.values[i], lower);
    };
    for (int h = 0; h < c.elements.hn; ++h)
        c.switched_off |=
            off(at.delta_eps[h], true) || off(at.tau_hn[h], true) || off(at.tau_hn[h], false);
    for (int d = 0; d < c.elements.drc; ++d) c.switched_off |= off(at.R[d], true);
    // A large nu_c makes the power-law term (f/nu_c)^s vanish, hence the upper bound here.
    if (c.elements.udr) c.switched_off |= off(at.s, true) || off(at.nu_c, false);
    if (c.elements.dyre) c.switched_off |= off(at.tau_d, true) || off(at.tau_d, false);
}

std::size_t choose_candidate(const std::vector<AutoCandidate> &candidates) {
    // ranks: 0 sound and converged, 1 sound, 2 the rest, 3 abandoned early
    auto rank = [](const AutoCandidate &c) {
        if (c.abandoned) return 3;
        if (c.undetermined || c.switched_off || c.drc_in_window) return 2;
        return c.fit.converged ? 0 : 1;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const int ri = rank(candidates[i]), rb = rank(candidates[best]);
        // Rank outweighs BIC: a sound converged candidate at -50 beats an unconverged one at -80.
        // Full ties keep the earlier candidate.
        if (ri < rb || (ri == rb && candidates[i].bic < candidates[best].bic)) best = i;
    }
    // An empty list also gives 0, so callers must pass at least one candidate.
    return best;
}

}  // namespace zavo_host
