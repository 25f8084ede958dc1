// How a point's deviation becomes its two residuals (model m, data d):
//   log           log10 m - log10 d            (needs positive values)
//   proportional  (m - d) / |d|                (relative deviation)
//   unit          m - d
//   modulus       (m - d) / |d'+ i d''|         (relative to the point's |eps*|)
#pragma once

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

}  // namespace zavo_host
