// The bounds a parameter has by its name, before the parameter file says
// otherwise: what the model means by the quantity, not what a fit needs.
//   alpha   0 <= alpha < 1     (symmetric broadening; 1 makes the element singular)
//   beta    0 <  beta <= 1     (asymmetric broadening)
//   s       0 <  s < 1         (the universal response's exponent)
//   R, C, tau, sigma, nu, Delta eps   > 0
//   eps_inf >= 1
#pragma once

#include "plugin.h"

namespace zavo_host {

struct Bounds {
    double min;
    double max;
    bool min_open = false;  // the bound itself is excluded
    bool max_open = false;
};

// The bounds of `parameter` by its ASCII name; unbounded for a name not
// recognised.
Bounds default_bounds(const ParameterInfo &parameter);

}  // namespace zavo_host
