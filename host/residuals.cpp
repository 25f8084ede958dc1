#include "residuals.h"

#include <cmath>
#include <cstdio>

namespace zavo_host {

SpectrumResiduals::SpectrumResiduals(const Plugin &plugin, uint32_t function,
                                     const Spectrum &spectrum, Weighting weighting)
    : plugin_(plugin), function_(function), spectrum_(spectrum), weighting_(weighting) {
    // These terms are computed here and not refreshed, so the spectrum must not change while this
    // object is in use.
    data_term_.resize(count());
    for (std::size_t i = 0; i < spectrum_.size(); ++i) {
        const double d[2] = {spectrum_.eps_real[i], spectrum_.eps_imag[i]};
        for (int c = 0; c < 2; ++c)
            data_term_[2 * i + static_cast<std::size_t>(c)] = weighting_data_term(weighting_, d, c);
    }
}

bool SpectrumResiduals::evaluate(const double *values, double *model, double *residuals) const {
    return evaluate(values, model, residuals, 0, spectrum_.size());
}

bool SpectrumResiduals::evaluate(const double *values, double *model, double *residuals,
                                 std::size_t first, std::size_t points) const {
    if (plugin_.calculate(function_, spectrum_.frequency.data() + first, points, values,
                          model + 2 * first) != FITFUNC_OK)
        return false;
    for (std::size_t i = first; i < first + points; ++i) {
        const double d[2] = {spectrum_.eps_real[i], spectrum_.eps_imag[i]};
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t k = 2 * i + c;
            const double r = weighted_residual_of(weighting_, model[k], d[c], data_term_[k]);
            if (!std::isfinite(r)) return false;
            residuals[k] = r;
        }
    }
    return true;
}

double SpectrumResiduals::negligible() const {
    if (weighting_ != Weighting::unit) return 1e-9 * std::sqrt(static_cast<double>(count()));
    // Under the unit weighting the threshold follows the size of the data: a single point (3, 4)
    // has norm 5 and gives 5e-9.
    double d2 = 0;
    for (std::size_t i = 0; i < spectrum_.size(); ++i)
        d2 += spectrum_.eps_real[i] * spectrum_.eps_real[i] +
              spectrum_.eps_imag[i] * spectrum_.eps_imag[i];
    return 1e-9 * std::sqrt(d2);
}

std::string SpectrumResiduals::describe_failure(const double *values) const {
    std::vector<double> model(count());
    const int32_t status = plugin_.calculate(function_, spectrum_.frequency, values, model.data());
    if (status != FITFUNC_OK)
        return "the plug-in's evaluation returned status " + std::to_string(status);
    for (std::size_t i = 0; i < spectrum_.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            const double m = model[2 * i + static_cast<std::size_t>(c)];
            if (unwritten(m)) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "the plug-in left %s at %g Hz (line %zu) unwritten",
                              c == 0 ? "eps'" : "eps''", spectrum_.frequency[i], spectrum_.line[i]);
                return text;
            }
            if (!std::isfinite(m) || (weighting_ == Weighting::log && !(m > 0))) {
                char text[160];
                std::snprintf(text, sizeof text, "the model gives %s = %g at %g Hz (line %zu)",
                              c == 0 ? "eps'" : "eps''", m, spectrum_.frequency[i],
                              spectrum_.line[i]);
                return text;
            }
        }
    }
    return "the model cannot be compared with the data";
}

}  // namespace zavo_host
