/*
 * Computes the start with a given index directly, without state, so the same space and index give
 * the same point in whatever order starts are asked for.
 */
#include "start_points.h"

#include <algorithm>
#include <cmath>

namespace zavo_host {

std::vector<double> start_point(const VariedSpace &space, int index) {
    std::vector<double> q = space.start();
    if (index == 0) return q;
    const std::size_t d = q.size();
    // phi_d by Newton's method on x^(d+1) - x - 1 from 2
    double phi = 2;
    for (int i = 0; i < 30; ++i) {
        const double f = std::pow(phi, static_cast<double>(d + 1)) - phi - 1;
        const double df = static_cast<double>(d + 1) * std::pow(phi, static_cast<double>(d)) - 1;
        phi -= f / df;
    }
    double a = 1;
    for (std::size_t k = 0; k < d; ++k) {
        a /= phi;
        // For one parameter phi is 1.618 and a is 0.618, so index 1 gives 1.118, wrapped to u =
        // 0.118; on a log scale that multiplies the value by 10^(2u - 1) = 0.17.
        double u = 0.5 + static_cast<double>(index) * a;
        u -= std::floor(u);
        const double lo = space.lower(k), hi = space.upper(k);
        const double value = space.to_value(k, q[k]);
        double next;
        if (space.log(k)) next = q[k] + (2 * u - 1) * std::log(10.0);
        else if (value > 0) next = value * std::pow(10.0, 2 * u - 1);
        else if (std::isfinite(lo) && std::isfinite(hi)) next = lo + u * (hi - lo);
        else next = q[k] + (2 * u - 1) * std::max(std::fabs(q[k]), 1.0);
        q[k] = std::clamp(next, lo, hi);
    }
    return q;
}

}  // namespace zavo_host
