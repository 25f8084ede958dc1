#include "estimate_curves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "math_constants.h"
#include "smoothing.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
SpectrumCurves spectrum_curves(const Spectrum &spectrum) {
    const std::size_t n = spectrum.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return spectrum.frequency[a] < spectrum.frequency[b];
    });
    // logarithms of values that must be positive; a value that is not is
    // taken as a thousandth of the smallest positive one, of the other part
    // where this part has none (a loss-free eps'' of zeros: a loss a
    // thousand times below eps', so a conductivity far below the window's,
    // not one from the largest double), and 10^-3 where neither has one
    auto smallest_positive = [](const std::vector<double> &v) {
        double m = std::numeric_limits<double>::infinity();
        for (double e : v)
            if (e > 0) m = std::min(m, e);
        return m;
    };
    const double least1 = smallest_positive(spectrum.eps_real),
                 least2 = smallest_positive(spectrum.eps_imag);
    auto floor_of = [](double least, double other) {
        return 1e-3 * (std::isfinite(least) ? least : std::isfinite(other) ? other : 1.0);
    };
    const double floor1 = floor_of(least1, least2), floor2 = floor_of(least2, least1);
    SpectrumCurves c;
    std::vector<double> x, ln_e1, ln_s;
    for (std::size_t k : order) {
        const double f = spectrum.frequency[k];
        c.frequency.push_back(f);
        x.push_back(std::log(f));
        ln_e1.push_back(std::log(std::max(spectrum.eps_real[k], floor1)));
        ln_s.push_back(std::log(2 * kPi * f * kEpsilon0 * std::max(spectrum.eps_imag[k], floor2)));
    }
    std::vector<double> spacing;
    for (std::size_t i = 1; i < n; ++i) spacing.push_back(x[i] - x[i - 1]);
    const double half_width = 0.25 * kLn10;
    const std::vector<LocalFit> fe = local_quadratic(x, ln_e1, half_width, log_noise(ln_e1));
    const std::vector<LocalFit> fs = local_quadratic(x, ln_s, half_width, log_noise(ln_s));
    for (std::size_t i = 0; i < n; ++i) {
        const double e1 = std::exp(fe[i].value);
        c.eps_real.push_back(e1);
        c.sigma_real.push_back(std::exp(fs[i].value));
        c.sigma_slope.push_back(fs[i].slope);
        // d eps'/d ln omega = eps' d ln eps'/d ln f
        c.loss_der.push_back(-kPi / 2 * e1 * fe[i].slope);
        c.loss_der_error.push_back(kPi / 2 * e1 * fe[i].slope_error);
    }
    return c;
}

}  // namespace zavo_host
