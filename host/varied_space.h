// The coordinates the solver moves in: one q per varied parameter, with
// value = exp(q) on a log scale and value = q otherwise, and the box of the
// parameter's bounds in those coordinates.  An open bound is moved inside
// by a relative 1e-12 (in q), so the solver can stand on it.
#pragma once

#include <cstddef>
#include <vector>

#include "parameters.h"

namespace zavo_host {

class VariedSpace {
   public:
    explicit VariedSpace(const ParameterSetup &setup);

    std::size_t size() const { return position_.size(); }
    int position(std::size_t k) const { return position_[k]; }
    bool log(std::size_t k) const { return log_[k]; }
    double lower(std::size_t k) const { return lower_[k]; }  // -inf when unbounded
    double upper(std::size_t k) const { return upper_[k]; }  // +inf when unbounded

    // The smallest |q| the finite-difference step is taken relative to: 1
    // on a log scale (q is a logarithm), else 1e-3 of the start's size (or
    // of the box's width, or 1, for a start of 0).
    double step_floor(std::size_t k) const { return floor_[k]; }

    double to_value(std::size_t k, double q) const;
    double to_internal(std::size_t k, double value) const;

    // The start of `setup` in q, moved inside the box where an open bound
    // was met.
    std::vector<double> start() const { return start_; }

    // `values` (every parameter, descriptor order) with the varied ones set
    // from `q`.
    void fill(const double *q, std::vector<double> &values) const;

   private:
    std::vector<int> position_;
    std::vector<bool> log_;
    std::vector<double> lower_, upper_, start_, floor_;
};

}  // namespace zavo_host
