// The readings are those of the derivative technique (the loss from the
// slope of eps', free of the conduction term) and of the conductivity
// representation, with Havriliak-Negami shapes matched to the measured peak
// widths by a table computed once.
#include "estimate.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

namespace zavo_host {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLn10 = 2.302585092994046;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double median(std::vector<double> v) {
    if (v.empty()) return kNaN;
    std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

// Where a curve falls to `level` walking from `peak` by `step` (+-1), by
// linear interpolation in x; NaN if it first reaches an end or starts
// rising again above the level (a neighbouring peak).
double crossing(const std::vector<double> &x, const std::vector<double> &y, std::size_t peak,
                int step, double level) {
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(peak);
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(y.size());
    double lowest = y[peak];
    while (true) {
        std::ptrdiff_t j = i + step;
        if (j < 0 || j >= n) return kNaN;
        const double a = y[static_cast<std::size_t>(i)], b = y[static_cast<std::size_t>(j)];
        if (b <= level) {
            const double t = (a - level) / (a - b);
            return x[static_cast<std::size_t>(i)] +
                   t * (x[static_cast<std::size_t>(j)] - x[static_cast<std::size_t>(i)]);
        }
        // a valley above the level: the neighbour's peak comes first
        if (b > lowest * 1.02 && b > a) return kNaN;
        lowest = std::min(lowest, b);
        i = j;
    }
}

// eps''_der of a unit Havriliak-Negami term at log10(omega tau) = u:
// (pi/2) Re[beta a z (1 + z)^(-beta - 1)], z = (i omega tau)^a, a = 1 - alpha.
double hn_loss_der(double alpha, double beta, double u) {
    const double a = 1 - alpha;
    const std::complex<double> z = std::polar(std::pow(10.0, a * u), a * kPi / 2);
    return kPi / 2 * std::real(beta * a * z * std::pow(1.0 + z, -beta - 1));
}

struct ShapeTable {
    std::vector<PeakShape> shapes;
    ShapeTable() {
        for (int ia = 0; ia <= 16; ++ia)
            for (int ib = 16; ib >= 0; --ib)  // beta = 1 first: preferred on ties
                shapes.push_back(hn_peak_shape(0.05 * ia, 0.2 + 0.05 * ib));
    }
};

const ShapeTable &shape_table() {
    static const ShapeTable table;
    return table;
}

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

ShapeMatch match_step(const std::vector<double> &frequency, const std::vector<double> &eps_real,
                      std::size_t lo, std::size_t hi, double peak_frequency) {
    ShapeMatch best;
    best.cost = std::numeric_limits<double>::infinity();
    std::vector<double> g(hi - lo + 1);
    for (const PeakShape &shape : shape_table().shapes) {
        const double a = 1 - shape.alpha;
        for (int shift = -3; shift <= 3; ++shift) {
            const double tau =
                std::pow(10.0, shape.log_peak + 0.05 * shift) / (2 * kPi * peak_frequency);
            // eps' = c + delta eps Re[1/(1 + (i omega tau)^a)^beta], weighted
            // by 1/eps'^2 for a relative scatter; c and delta eps by least squares
            double s00 = 0, s01 = 0, s11 = 0, t0 = 0, t1 = 0, tt = 0;
            for (std::size_t j = lo; j <= hi; ++j) {
                const std::complex<double> z =
                    std::polar(std::pow(2 * kPi * frequency[j] * tau, a), a * kPi / 2);
                const double gj = std::real(std::pow(1.0 + z, -shape.beta));
                const double w = 1 / (eps_real[j] * eps_real[j]);
                s00 += w, s01 += w * gj, s11 += w * gj * gj;
                t0 += w * eps_real[j], t1 += w * gj * eps_real[j],
                    tt += w * eps_real[j] * eps_real[j];
            }
            const double det = s00 * s11 - s01 * s01;
            if (!(det > 0)) continue;
            const double c0 = (s11 * t0 - s01 * t1) / det, de = (s00 * t1 - s01 * t0) / det;
            if (!(de > 0)) continue;
            const double cost =
                tt - 2 * (c0 * t0 + de * t1) + c0 * c0 * s00 + 2 * c0 * de * s01 + de * de * s11;
            if (cost < best.cost) {
                best.cost = cost;
                best.shape = shape;
                best.tau = tau;
                best.delta_eps = de;
            }
        }
    }
    return best;
}

std::vector<LocalFit> local_quadratic(const std::vector<double> &x, const std::vector<double> &y,
                                      double half_width, double noise) {
    const std::size_t n = x.size();
    std::vector<LocalFit> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t lo = i, hi = i;
        while (lo > 0 && (x[i] - x[lo - 1] <= half_width || i - lo < 2)) --lo;
        while (hi + 1 < n && (x[hi + 1] - x[i] <= half_width || hi - i < 2)) ++hi;
        // five points at least, from whichever side has them
        while (hi - lo + 1 < 5 && (lo > 0 || hi + 1 < n)) {
            if (hi + 1 < n) ++hi;
            if (hi - lo + 1 < 5 && lo > 0) --lo;
        }
        double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
        for (std::size_t j = lo; j <= hi; ++j) {
            const double d = x[j] - x[i];
            double p = 1;
            for (int k = 0; k < 5; ++k) {
                if (k < 3) t[k] += y[j] * p;
                s[k] += p;
                p *= d;
            }
        }
        const std::size_t m = hi - lo + 1;
        if (m < 3) {  // too few points for a quadratic: a line, or the value
            out[i].value = y[i];
            if (m == 2) out[i].slope = (y[hi] - y[lo]) / (x[hi] - x[lo]);
            out[i].slope_error = kNaN;
            continue;
        }
        // normal equations [s0 s1 s2; s1 s2 s3; s2 s3 s4] c = t, by Cramer's rule
        const double a00 = s[0], a01 = s[1], a02 = s[2], a11 = s[2], a12 = s[3], a22 = s[4];
        const double c00 = a11 * a22 - a12 * a12, c01 = a02 * a12 - a01 * a22,
                     c02 = a01 * a12 - a02 * a11;
        const double c11 = a00 * a22 - a02 * a02, c12 = a01 * a02 - a00 * a12;
        const double det = a00 * c00 + a01 * c01 + a02 * c02;
        if (!(std::fabs(det) > 0)) {
            out[i].value = y[i];
            out[i].slope_error = kNaN;
            continue;
        }
        out[i].value = (c00 * t[0] + c01 * t[1] + c02 * t[2]) / det;
        out[i].slope = (c01 * t[0] + c11 * t[1] + c12 * t[2]) / det;
        out[i].slope_error = noise * std::sqrt(std::fabs(c11 / det));
    }
    return out;
}

double noise_from_second_differences(const std::vector<double> &y) {
    std::vector<double> d;
    for (std::size_t i = 1; i + 1 < y.size(); ++i)
        d.push_back(std::fabs(y[i + 1] - 2 * y[i] + y[i - 1]));
    if (d.empty()) return 0;
    return 1.4826 * median(d) / std::sqrt(6.0);
}

SpectrumCurves spectrum_curves(const Spectrum &spectrum) {
    const std::size_t n = spectrum.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return spectrum.frequency[a] < spectrum.frequency[b];
    });
    // logarithms of values that must be positive; a value that is not is
    // taken as a thousandth of the smallest positive one
    auto floor_of = [&](const std::vector<double> &v) {
        double m = std::numeric_limits<double>::max();
        for (double e : v)
            if (e > 0) m = std::min(m, e);
        return m * 1e-3;
    };
    const double floor1 = floor_of(spectrum.eps_real), floor2 = floor_of(spectrum.eps_imag);
    SpectrumCurves c;
    std::vector<double> x, ln_e1, ln_s;
    for (std::size_t k : order) {
        const double f = spectrum.frequency[k];
        c.frequency.push_back(f);
        x.push_back(std::log(f));
        ln_e1.push_back(std::log(std::max(spectrum.eps_real[k], floor1)));
        ln_s.push_back(
            std::log(2 * kPi * f * kEstimateEpsilon0 * std::max(spectrum.eps_imag[k], floor2)));
    }
    std::vector<double> spacing;
    for (std::size_t i = 1; i < n; ++i) spacing.push_back(x[i] - x[i - 1]);
    const double half_width = 0.25 * kLn10;
    const std::vector<LocalFit> fe =
        local_quadratic(x, ln_e1, half_width, noise_from_second_differences(ln_e1));
    const std::vector<LocalFit> fs =
        local_quadratic(x, ln_s, half_width, noise_from_second_differences(ln_s));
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

PeakShape hn_peak_shape(double alpha, double beta) {
    PeakShape p;
    p.alpha = alpha;
    p.beta = beta;
    // the peak of a broad term can lie decades from omega tau = 1
    const double step = 0.01;
    std::vector<double> u, d;
    for (double v = -10; v <= 10 + 1e-9; v += step) {
        u.push_back(v);
        d.push_back(hn_loss_der(alpha, beta, v));
    }
    const std::size_t top =
        static_cast<std::size_t>(std::max_element(d.begin(), d.end()) - d.begin());
    p.height = d[top];
    p.log_peak = u[top];
    if (top > 0 && top + 1 < d.size()) {  // vertex of the parabola through three points
        const double den = d[top - 1] - 2 * d[top] + d[top + 1];
        if (den < 0) p.log_peak += 0.5 * step * (d[top - 1] - d[top + 1]) / den;
    }
    p.left_width = p.log_peak - crossing(u, d, top, -1, p.height / 2);
    p.right_width = crossing(u, d, top, +1, p.height / 2) - p.log_peak;
    return p;
}

PeakShape shape_from_widths(double left_width, double right_width) {
    const bool left = std::isfinite(left_width), right = std::isfinite(right_width);
    const PeakShape *best = nullptr;
    double best_cost = std::numeric_limits<double>::infinity();
    for (const PeakShape &s : shape_table().shapes) {
        double cost = 0;
        if (left) cost += std::pow(s.left_width - left_width, 2);
        if (right) cost += std::pow(s.right_width - right_width, 2);
        // one side alone: a symmetric peak
        if (left != right) cost += 1e-3 * (1 - s.beta);
        if (cost < best_cost) {
            best_cost = cost;
            best = &s;
        }
    }
    return *best;
}

SpectrumEstimates estimate_spectrum(const Spectrum &spectrum) {
    const SpectrumCurves c = spectrum_curves(spectrum);
    const std::size_t n = c.frequency.size();
    SpectrumEstimates est;
    if (n == 0) return est;
    est.f_min = c.frequency.front();
    est.f_max = c.frequency.back();
    std::vector<double> lf(n);  // log10 f
    for (std::size_t i = 0; i < n; ++i) lf[i] = std::log10(c.frequency[i]);
    const std::vector<double> &d = c.loss_der;
    const double eps_min = *std::min_element(c.eps_real.begin(), c.eps_real.end());
    const std::vector<double> raw_eps = sorted_eps_real(spectrum);
    est.low_frequency_rise = c.eps_real.front() > 3 * eps_min;

    // --- conduction: runs where sigma' is flat (|d ln sigma'/d ln f| < 0.15)
    struct Run {
        std::size_t lo, hi, flattest;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < n;) {
        if (std::fabs(c.sigma_slope[i]) >= 0.15) {
            ++i;
            continue;
        }
        Run r{i, i, i};
        while (r.hi + 1 < n && std::fabs(c.sigma_slope[r.hi + 1]) < 0.15) ++r.hi;
        for (std::size_t j = r.lo; j <= r.hi; ++j)
            if (std::fabs(c.sigma_slope[j]) < std::fabs(c.sigma_slope[r.flattest])) r.flattest = j;
        // a plateau spans three points or a third of a decade
        if (r.hi - r.lo >= 2 || lf[r.hi] - lf[r.lo] >= 0.33) runs.push_back(r);
        i = r.hi + 1;
    }
    // the bulk plateau: the lowest-frequency one where eps' is not yet raised
    // by an electrode or interface step (within 30 times the smallest eps')
    const Run *bulk = nullptr;
    for (const Run &r : runs)
        if (c.eps_real[r.flattest] <= 30 * eps_min) {
            bulk = &r;
            break;
        }
    if (bulk == nullptr)
        for (const Run &r : runs)
            if (bulk == nullptr || c.eps_real[r.flattest] < c.eps_real[bulk->flattest]) bulk = &r;
    ConductionEstimate &cond = est.conduction;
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
        cond.plateau_low = cond.plateau_high = est.f_min;
    }

    // --- peaks of eps''_der: local maxima standing out of the noise
    std::vector<RelaxationEstimate> peaks;
    std::vector<double> heights;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!(d[i] > 0 && d[i] >= d[i - 1] && d[i] > d[i + 1])) continue;
        const double noise = std::isfinite(c.loss_der_error[i]) ? c.loss_der_error[i] : 0;
        if (!(d[i] > 4 * noise)) continue;
        double valley_left = d[i], valley_right = d[i];
        for (std::size_t j = i; j-- > 0 && d[j] <= d[i];) valley_left = std::min(valley_left, d[j]);
        for (std::size_t j = i + 1; j < n && d[j] <= d[i]; ++j)
            valley_right = std::min(valley_right, d[j]);
        const double prominence = d[i] - std::max(valley_left, valley_right);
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
        const ShapeMatch m = match_step(c.frequency, raw_eps, lo, hi, r.peak_frequency);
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

    // --- electrode or interface steps: below the bulk plateau, eps' raised
    // far above its bulk level while sigma' falls under the plateau
    std::vector<bool> is_drc(peaks.size(), false);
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
                for (const Run &r : runs)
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
                e.C = kEstimateEpsilon0 * p.delta_eps / (k * k);
                est.drc.push_back(e);
                rho_above += e.R;
                sigma_high = 1 / rho_above;
            }
            if (est.drc.empty()) {
                // a step whose frequency lies below the window: its capacity
                // from the lowest eps', its resistance beyond the lowest sigma'
                DrcEstimate e;
                e.step_frequency = est.f_min / 3;
                e.C = kEstimateEpsilon0 * 1.5 * c.eps_real.front();
                e.R = std::max(3 / c.sigma_real.front(), 10 / (2 * kPi * est.f_min * e.C));
                e.alpha = 0.1;
                est.drc.push_back(e);
            }
        }
    }

    // relaxations: in-window peaks by height, then rises at the window's edges
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < peaks.size(); ++k)
        if (!is_drc[k]) order.push_back(k);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return heights[a] > heights[b]; });
    for (std::size_t k : order) est.relaxations.push_back(peaks[k]);
    auto edge = [&](std::size_t i, std::size_t inner, bool top) {
        const double noise = std::isfinite(c.loss_der_error[i]) ? c.loss_der_error[i] : 0;
        if (!(d[i] > d[inner] && d[i] > 4 * noise)) return;
        RelaxationEstimate r;
        r.in_window = false;
        r.left_width = r.right_width = kNaN;
        // a Debye-like term a half decade beyond the edge shows there about
        // 0.28 of its delta eps
        r.peak_frequency = top ? 3 * est.f_max : est.f_min / 3;
        r.tau = 1 / (2 * kPi * r.peak_frequency);
        r.delta_eps = 3.5 * d[i];
        r.alpha = 0.1;
        est.relaxations.push_back(r);
    };
    if (n >= 3) {
        edge(n - 1, n - 2, true);
        if (est.drc.empty()) edge(0, 1, false);
    }

    // --- the universal response: sigma', less what the estimated
    // relaxations add (omega eps0 eps''_HN), rising above twice its plateau
    // where it is at least half of sigma'
    std::vector<double> conduction_rest(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * kPi * c.frequency[i];
        double loss = 0;
        for (const RelaxationEstimate &r : est.relaxations) {
            const std::complex<double> z =
                std::pow(std::complex<double>(0, w * r.tau), 1 - r.alpha);
            loss -= std::imag(r.delta_eps / std::pow(1.0 + z, r.beta));
        }
        conduction_rest[i] = c.sigma_real[i] - w * kEstimateEpsilon0 * loss;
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
                cond.nu_c = std::clamp(cond.nu_c, est.f_min / 100, est.f_max * 100);
            }
        }
    }
    if (!cond.udr) cond.nu_c = std::sqrt(est.f_min * est.f_max);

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
                (w_top * kEstimateEpsilon0);
    const double top_eps = c.eps_real.back();
    est.eps_inf = std::max(top_eps - rest, 0.1 * top_eps);
    if (top_eps > 1) est.eps_inf = std::max(est.eps_inf, 1.0);
    return est;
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
    const double noise = noise_from_second_differences(ratio);
    const std::vector<LocalFit> smooth = local_quadratic(x, ratio, 0.25 * kLn10, noise);
    double excess_best = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::size_t m = 0;
        for (double xj : x) m += std::fabs(xj - x[i]) <= 0.25 * kLn10;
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
