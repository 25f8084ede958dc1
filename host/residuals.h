// The residuals of a spectrum against the plug-in's model: the plug-in
// evaluates the whole spectrum at once, the weighting turns each point into
// two residuals (eps' and eps'').
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data_file.h"
#include "plugin.h"
#include "weighting.h"

namespace zavo_host {

class SpectrumResiduals {
   public:
    // Keeps references to `plugin` and `spectrum`, which must outlive it.
    SpectrumResiduals(const Plugin &plugin, uint32_t function, const Spectrum &spectrum,
                      Weighting weighting);

    std::size_t count() const { return 2 * spectrum_.size(); }

    // The residuals at the full parameter vector `values` (descriptor
    // order) into `residuals` (count() of them), the model into `model`
    // (count() too).  False when the plug-in fails or a residual is not
    // finite (a trial vector to reject).  `model` and `residuals` may be the
    // same array: each residual is of its own model value alone, taken
    // before the residual overwrites it.  [thread-safe]: no state of its own.
    bool evaluate(const double *values, double *model, double *residuals) const;
    // The same for the points [first, first + points) alone, into their
    // places in `model` and `residuals`: each point's model is the
    // plug-in's of that point alone, so the points can be evaluated in
    // parts, on several threads, with the same bits.
    bool evaluate(const double *values, double *model, double *residuals, std::size_t first,
                  std::size_t points) const;

    // A residual norm at the level of rounding: 1e-9 sqrt(count()) for the
    // relative weightings, 1e-9 |d| for the unit one.  A fit this close has
    // nothing left to descend.
    double negligible() const;

    // Why the model at `values` cannot be compared with the data (after
    // `evaluate` returned false there).
    std::string describe_failure(const double *values) const;

   private:
    const Plugin &plugin_;
    uint32_t function_;
    const Spectrum &spectrum_;
    Weighting weighting_;
    // the data's part of each residual (weighting_data_term), in residual order
    std::vector<double> data_term_;
};

}  // namespace zavo_host
