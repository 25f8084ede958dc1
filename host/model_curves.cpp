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
    std::vector<double> r(2 * spectrum.size(), NAN);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        if (!window.contains(spectrum.frequency[i])) continue;
        const double d[2] = {spectrum.eps_real[i], spectrum.eps_imag[i]};
        for (std::size_t c = 0; c < 2; ++c) {
            const double m = model[2 * i + c];
            double v = NAN;
            switch (weighting) {
                case Weighting::log:
                    if (m > 0 && d[c] > 0) v = std::log10(m) - std::log10(d[c]);
                    break;
                case Weighting::proportional: v = (m - d[c]) / std::fabs(d[c]); break;
                case Weighting::unit: v = m - d[c]; break;
                case Weighting::modulus: v = (m - d[c]) / std::hypot(d[0], d[1]); break;
            }
            r[2 * i + c] = std::isfinite(v) ? v : NAN;
        }
    }
    return r;
}

}  // namespace zavo_host
