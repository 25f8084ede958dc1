/*
 * Maps the varied parameters of a setup to the solver's coordinates and back. The constructor
 * fills parallel vectors, one element per varied parameter in setup order, so an index k means the
 * same parameter in all of them; position_ leads from k back to the full list.
 */
#include "varied_space.h"

#include <algorithm>
#include <cmath>

namespace zavo_host {
namespace {

// An open bound in q, moved inside by a relative 1e-12.
double inside(double bound, bool open, double direction) {
    if (!open || !std::isfinite(bound)) return bound;
    // The max keeps the shift from vanishing near 0: an open lower bound of 0 becomes 1e-12, an
    // open upper bound of 100 becomes 100 - 1e-10.
    return bound + direction * 1e-12 * std::max(1.0, std::fabs(bound));
}

}  // namespace

VariedSpace::VariedSpace(const ParameterSetup &setup) {
    for (std::size_t i = 0; i < setup.size(); ++i) {
        const ParameterSetting &s = setup[i];
        if (!s.vary) continue;
        position_.push_back(static_cast<int>(i));
        log_.push_back(s.log);
        double lo = s.min, hi = s.max;
        if (s.log) {
            // exp(q) > 0 always: a lower bound at or below 0 bounds nothing
            lo = s.min > 0 ? std::log(s.min) : -INFINITY;
            hi = s.max > 0 ? std::log(s.max) : s.max;
        }
        lower_.push_back(inside(lo, s.min_open && std::isfinite(lo), +1));
        upper_.push_back(inside(hi, s.max_open, -1));
        const double q = s.log ? std::log(s.value) : s.value;
        start_.push_back(std::clamp(q, lower_.back(), upper_.back()));
        const double width = upper_.back() - lower_.back();
        const double typical = q != 0                              ? std::fabs(q)
                               : std::isfinite(width) && width > 0 ? width
                                                                   : 1.0;
        // A linear start of 50 gives 0.05; a start of 0 in a box from -2 to 2 gives 0.004.
        floor_.push_back(s.log ? 1.0 : 1e-3 * typical);
    }
}

double VariedSpace::to_value(std::size_t k, double q) const { return log_[k] ? std::exp(q) : q; }

double VariedSpace::to_internal(std::size_t k, double value) const {
    return log_[k] ? std::log(value) : value;
}

// values must already have its full length; the entries of parameters that are not varied stay as
// they are.
void VariedSpace::fill(const double *q, std::vector<double> &values) const {
    for (std::size_t k = 0; k < position_.size(); ++k)
        values[static_cast<std::size_t>(position_[k])] = to_value(k, q[k]);
}

}  // namespace zavo_host
