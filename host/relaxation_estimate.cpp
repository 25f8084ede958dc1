// The derivative technique: the loss from the slope of eps', free of the
// conduction term, whose peaks locate the relaxations.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

#include "estimate_parts.h"
#include "math_constants.h"
#include "peak_shapes.h"
#include "smoothing.h"

namespace zavo_host {
namespace {

// For every i, the least of d over the walk from i by `step` (+-1) that
// goes on while d stays at or below d[i] (a NaN ends it): the valley before
// the next higher point.  A stack of the points not yet passed by a higher
// one, each with the least value since the one below it, gives them all in
// one pass.
std::vector<double> valleys(const std::vector<double> &d, int step) {
    const std::size_t n = d.size();
    std::vector<double> out(n);
    struct Held {
        double value, lowest;
    };
    std::vector<Held> held;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = step > 0 ? n - 1 - k : k;
        double lowest = d[i];
        while (!held.empty() && held.back().value <= d[i]) {
            lowest = std::min(lowest, held.back().lowest);
            held.pop_back();
        }
        out[i] = lowest;
        held.push_back({d[i], lowest});
    }
    return out;
}

}  // namespace

LossPeaks loss_peaks(const SpectrumCurves &c, const std::vector<double> &lf,
                     const std::vector<double> &raw_eps, const std::function<bool()> &stop) {
    const std::size_t n = c.frequency.size();
    const std::vector<double> &d = c.loss_der;
    // local maxima standing out of the noise
    LossPeaks found;
    std::vector<RelaxationEstimate> &peaks = found.peaks;
    std::vector<double> &heights = found.heights;
    const std::vector<double> valley_left = valleys(d, -1), valley_right = valleys(d, +1);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!(d[i] > 0 && d[i] >= d[i - 1] && d[i] > d[i + 1])) continue;
        const double noise = std::isfinite(c.loss_der_error[i]) ? c.loss_der_error[i] : 0;
        if (!(d[i] > 4 * noise)) continue;
        const double prominence = d[i] - std::max(valley_left[i], valley_right[i]);
        if (!(prominence > 3 * noise && prominence > 0.02 * d[i])) continue;
        RelaxationEstimate r;
        double top = lf[i], height = d[i];
        const double den = d[i - 1] - 2 * d[i] + d[i + 1];
        if (den < 0) {  // vertex of the parabola through the three points
            const double h = 0.5 * (lf[i + 1] - lf[i - 1]);
            const double t = 0.5 * (d[i - 1] - d[i + 1]) / den;
            top += t * h;
            height = d[i] - 0.25 * (d[i - 1] - d[i + 1]) * t;
        }
        r.peak_frequency = std::pow(10.0, top);
        r.left_width = top - crossing(lf, d, i, -1, height / 2);
        r.right_width = crossing(lf, d, i, +1, height / 2) - top;
        // the peak's extent: to the valleys on either side, to a twentieth of
        // its height, and at most 1.5 decades
        // (a valley: the loss rising again by three standard errors above
        // the lowest value passed, a neighbour's peak beyond it)
        auto extent = [&](int step) {
            std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i);
            double lowest = height;
            while (true) {
                const std::ptrdiff_t k = j + step;
                if (k < 0 || k >= static_cast<std::ptrdiff_t>(n)) break;
                const std::size_t u = static_cast<std::size_t>(k);
                const double err = std::isfinite(c.loss_der_error[u]) ? c.loss_der_error[u] : 0;
                if (!(d[u] > 0.05 * height) || std::fabs(lf[u] - top) > 1.5 ||
                    d[u] > lowest + 3 * err)
                    break;
                lowest = std::min(lowest, d[u]);
                j = k;
            }
            return static_cast<std::size_t>(j);
        };
        const std::size_t lo = extent(-1), hi = extent(+1);
        const ShapeMatch m = match_step(c.frequency, raw_eps, lo, hi, r.peak_frequency, stop);
        if (std::isfinite(m.cost)) {
            r.alpha = m.shape.alpha;
            r.beta = m.shape.beta;
            r.tau = m.tau;
            r.delta_eps = m.delta_eps;
        } else {  // no step of positive strength matches: a Debye peak of this height
            r.tau = 1 / (2 * kPi * r.peak_frequency);
            r.delta_eps = height / (kPi / 4);
        }
        peaks.push_back(r);
        heights.push_back(height);
    }
    return found;
}

std::vector<RelaxationEstimate> relaxations(const SpectrumCurves &c, const LossPeaks &found,
                                            const std::vector<bool> &is_drc, double f_min,
                                            double f_max, bool low_edge) {
    const std::size_t n = c.frequency.size();
    const std::vector<double> &d = c.loss_der;
    std::vector<RelaxationEstimate> out;
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < found.peaks.size(); ++k)
        if (!is_drc[k]) order.push_back(k);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return found.heights[a] > found.heights[b]; });
    for (std::size_t k : order) out.push_back(found.peaks[k]);
    auto edge = [&](std::size_t i, std::size_t inner, bool top) {
        const double noise = std::isfinite(c.loss_der_error[i]) ? c.loss_der_error[i] : 0;
        if (!(d[i] > d[inner] && d[i] > 4 * noise)) return;
        RelaxationEstimate r;
        r.in_window = false;
        r.left_width = r.right_width = kNaN;
        // a Debye-like term a half decade beyond the edge shows there about
        // 0.28 of its delta eps
        r.peak_frequency = top ? 3 * f_max : f_min / 3;
        r.tau = 1 / (2 * kPi * r.peak_frequency);
        r.delta_eps = 3.5 * d[i];
        r.alpha = 0.1;
        out.push_back(r);
    };
    if (n >= 3) {
        edge(n - 1, n - 2, true);
        if (low_edge) edge(0, 1, false);
    }

    return out;
}

RelaxationEstimate residual_relaxation(const Spectrum &data, const Spectrum &model) {
    const SpectrumCurves a = spectrum_curves(data), b = spectrum_curves(model);
    RelaxationEstimate r;
    r.delta_eps = 0;
    double best = 0;
    for (std::size_t i = 0; i < a.frequency.size(); ++i) {
        const double excess = a.loss_der[i] - b.loss_der[i];
        const double err = std::isfinite(a.loss_der_error[i]) ? a.loss_der_error[i] : 0;
        if (excess > 3 * err && excess > best) {
            best = excess;
            r.peak_frequency = a.frequency[i];
        }
    }
    r.alpha = 0.2;
    r.beta = 0.8;
    r.left_width = r.right_width = kNaN;
    if (best > 0) {
        // a moderately broadened term (alpha 0.2, beta 0.8) of this height
        const PeakShape shape = hn_peak_shape(r.alpha, r.beta);
        r.tau = std::pow(10.0, shape.log_peak) / (2 * kPi * r.peak_frequency);
        r.delta_eps = best / shape.height;
        return r;
    }
    // else the loss itself: where the smoothed ln(eps''_data/eps''_model)
    // stands three standard errors of a smoothed value above 0, the largest
    // excess eps'' is the missing term's peak, about 0.4 delta eps
    std::vector<std::size_t> order(data.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        return data.frequency[p] < data.frequency[q];
    });
    std::vector<double> x, ratio, level;
    for (std::size_t k : order) {
        if (!(data.eps_imag[k] > 0 && model.eps_imag[k] > 0)) continue;
        x.push_back(std::log(data.frequency[k]));
        ratio.push_back(std::log(data.eps_imag[k] / model.eps_imag[k]));
        level.push_back(model.eps_imag[k]);
    }
    if (x.size() < 5) return r;
    const double noise = log_noise(ratio);
    const std::vector<LocalFit> smooth = local_quadratic(x, ratio, 0.25 * kLn10, noise);
    double excess_best = 0;
    // the points within 0.25 decade of x[i] (ascending) are below..above:
    // as x[i] rises neither end moves down
    std::size_t below = 0, above = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        while (x[i] - x[below] > 0.25 * kLn10) ++below;
        above = std::max(above, i);
        while (above + 1 < x.size() && x[above + 1] - x[i] <= 0.25 * kLn10) ++above;
        const std::size_t m = above - below + 1;
        const double err = noise / std::sqrt(static_cast<double>(std::max<std::size_t>(m, 5)));
        const double excess = level[i] * (std::exp(smooth[i].value) - 1);
        if (smooth[i].value > 3 * err && excess > excess_best) {
            excess_best = excess;
            r.peak_frequency = std::exp(x[i]);
        }
    }
    if (excess_best > 0) {
        r.tau = 1 / (2 * kPi * r.peak_frequency);
        r.delta_eps = excess_best / 0.4;
    }
    return r;
}

}  // namespace zavo_host
