// The workload every benchmark of the evaluators shares: the parameter
// vectors and the log-spaced frequency grid, 1e-2 to 1e7 Hz.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace zavo_bench {

using Vector = std::array<double, 25>;

// Every element switched on: R1 C1 a1 b1, R2 C2 a2 b2, sigma_dc nu_c s eps_inf,
// then (delta_eps, alpha, beta, tau) of the three relaxations, then tau_D.
inline Vector reference_vector() {
    return {1e5, 1e-10, 0.1,  0.9, 1000, 1e-8, 0.2,  1, 1e-8, 1e4, 0.6, 3,   5,
            0.2, 0.8,   1e-5, 2,   0,    1,    0.01, 1, 0.5,  0.5, 1,   1e-6};
}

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
