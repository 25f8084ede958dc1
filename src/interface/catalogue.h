// The static catalogue of the package's two fit functions: names,
// descriptions, versions and the parameter tables the host reads through
// the descriptor entry points.  The evaluators read the host's parameter
// vector in the positions these tables define.
#pragma once

#include <cstdint>

namespace zavo {

// One fit function as the host sees it.  The four arrays have exactly
// `parameter_count` entries and sit in ordinary writable static storage
// (the host contract hands them out as writable arrays); nothing in the
// package reads them after handing them out.
struct FunctionEntry {
    const char *name;
    const char *description;
    const char *category;
    const char *version;
    std::int32_t x_dimension;
    std::int32_t y_dimension;
    std::int32_t parameter_count;
    const char **parameter_names;
    const char **parameter_descriptions;
    std::int32_t *parameter_flags;
    double *parameter_defaults;
};

extern const FunctionEntry kCircuit;      // function 0, "DRC-DRC-(3HN|1UDR)"
extern const FunctionEntry kCircuitDyre;  // function 1, "DRC-DRC-(3HN|1UDR|Dyre)"

}  // namespace zavo
