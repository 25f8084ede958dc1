// Start points of a multi-start fit, spread over the box around the user's
// start by a quasi-random sequence (Roberts' R_d: point j has coordinates
// frac(1/2 + j a_k), a_k = phi_d^-(k+1) with phi_d the root of
// x^(d+1) = x + 1), which covers the box evenly in any dimension.
//
// Start 0 is the user's.  For each varied parameter, coordinate u in [0, 1)
// becomes
//   log scale            q0 + (2u - 1) ln 10     (a decade either way)
//   positive, linear     value 10^(2u - 1)        (the same, on the value)
//   bounded both sides   lower + u (upper - lower)
//   otherwise            q0 + (2u - 1) max(|q0|, 1)
// clamped into the box.
#pragma once

#include <vector>

#include "varied_space.h"

namespace zavo_host {

std::vector<double> start_point(const VariedSpace &space, int index);

}  // namespace zavo_host
