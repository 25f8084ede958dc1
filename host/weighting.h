// How a point's deviation becomes its two residuals (model m, data d):
//   log           log10 m - log10 d            (needs positive values)
//   proportional  (m - d) / |d|                (relative deviation)
//   unit          m - d
//   modulus       (m - d) / |d'+ i d''|         (relative to the point's |eps*|)
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zavo_host {

enum class Weighting { log, proportional, unit, modulus };

// The name of a weighting, as options and result files spell it.
const char *weighting_name(Weighting weighting);

// Parses a weighting's name.
std::optional<Weighting> parse_weighting(const std::string &name);

// Every weighting's name, in the order above.
std::vector<std::string> weighting_names();

// What a weighting takes of part `c` (0 for eps', 1 for eps'') of a point's
// data `d`: log10 d, |d|, d or |d' + i d''|.  A fit evaluates the model
// hundreds of times against the same data, so the data's part is taken once.
inline double weighting_data_term(Weighting weighting, const double d[2], int c) {
    switch (weighting) {
        case Weighting::log: return std::log10(d[c]);
        case Weighting::proportional: return std::fabs(d[c]);
        case Weighting::unit: return d[c];
        case Weighting::modulus: return std::hypot(d[0], d[1]);
    }
    return NAN;
}

// The residual of model value `m` against data `dc` (the part's own value)
// whose term is `term` (weighting_data_term).  NaN where the weighting is
// undefined (log of a model value <= 0); otherwise what the arithmetic gives,
// which the caller checks for being finite (log of data <= 0, division by a
// zero |d|).
inline double weighted_residual_of(Weighting weighting, double m, double dc, double term) {
    switch (weighting) {
        case Weighting::log: return m > 0 ? std::log10(m) - term : NAN;
        case Weighting::proportional: return (m - dc) / term;
        case Weighting::unit: return m - dc;
        case Weighting::modulus: return (m - dc) / term;
    }
    return NAN;
}

// The residual of part `c` of a point: model `m` against the point's data `d`.
inline double weighted_residual(Weighting weighting, double m, const double d[2], int c) {
    return weighted_residual_of(weighting, m, d[c], weighting_data_term(weighting, d, c));
}

}  // namespace zavo_host
