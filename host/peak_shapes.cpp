// The shapes are matched to the measured peak widths by a table computed
// once.
#include "peak_shapes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "math_constants.h"

namespace zavo_host {
namespace {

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

}  // namespace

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

ShapeMatch match_step(const std::vector<double> &frequency, const std::vector<double> &eps_real,
                      std::size_t lo, std::size_t hi, double peak_frequency,
                      const std::function<bool()> &stop) {
    ShapeMatch best;
    best.cost = std::numeric_limits<double>::infinity();
    std::vector<double> g(hi - lo + 1);
    for (const PeakShape &shape : shape_table().shapes) {
        if (stop && stop()) throw EstimatesInterrupted();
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

}  // namespace zavo_host
