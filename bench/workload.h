// The workload every benchmark of the evaluators shares: the parameter
// vectors and the log-spaced frequency grid, 1e-2 to 1e7 Hz.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "reference.h"

namespace zavo_bench {

using Vector = zavo_test::Vector;

// Every element switched on: the tests' reference vector.
inline Vector reference_vector() { return zavo_test::vector_of(kReferenceParameters); }

// The reference vector with no integer exponent 1 - alpha or beta, so that a
// peer which special-cases integer powers gains nothing from them.
inline Vector non_integer_vector() {
    Vector p = reference_vector();
    p[7] = 0.97;   // beta_drc2
    p[17] = 0.03;  // alpha_HN2
    p[18] = 0.97;  // beta_HN2
    return p;
}

inline std::vector<double> log_grid(int n) {
    std::vector<double> f(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        f[static_cast<std::size_t>(k)] = std::pow(10.0, -2.0 + 9.0 * k / (n - 1));
    return f;
}

}  // namespace zavo_bench
