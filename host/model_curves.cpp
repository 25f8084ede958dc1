/*
 * Computes two sets of curves to set beside the data: the model of each active circuit element on
 * its own, and the weighted residuals of the whole model. Both keep two values per frequency, eps'
 * then eps''.
 */
#include "model_curves.h"

#include <cmath>

#include "contributions.h"

namespace zavo_host {

std::vector<Contribution> element_contributions(const Plugin &plugin, const FunctionInfo &function,
                                                const std::vector<double> &frequency,
                                                const std::vector<double> &values) {
    const std::vector<CircuitElement> elements = circuit_elements(function);
    std::vector<Contribution> out;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (!is_active(elements[e], values)) continue;
        Contribution c{elements[e].name, with_only(elements, e, values), {}};
        c.model = evaluate(plugin, function, frequency, c.values);
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<double> weighted_residuals(const Spectrum &spectrum, const std::vector<double> &model,
                                       Weighting weighting, const FitWindow &window) {
    // Starting from NaN keeps the length at two per point whatever the window leaves out, so
    // indices still match the model's: eps'' of point 3 is at 7.
    std::vector<double> r(2 * spectrum.size(), NAN);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        if (!window.contains(spectrum.frequency[i])) continue;
        const double d[2] = {spectrum.eps_real[i], spectrum.eps_imag[i]};
        for (int c = 0; c < 2; ++c) {
            const double v =
                weighted_residual(weighting, model[2 * i + static_cast<std::size_t>(c)], d, c);
            // An infinite residual becomes NaN too, leaving callers one marker to test.
            r[2 * i + static_cast<std::size_t>(c)] = std::isfinite(v) ? v : NAN;
        }
    }
    return r;
}

}  // namespace zavo_host
