// The four model elements of the equivalent circuits.  Each is a pure
// function of a few doubles; every complex step goes through the package's
// own arithmetic, so that switched-off and degenerate elements take their
// values from its special-value rules.
//
// Units: f in Hz, omega in 1/s, times in s, conductivities in 1/(Ohm cm),
// so that a conductivity over omega * kEpsilon0 is a relative permittivity.
#pragma once

#include "complex.h"

namespace zavo {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;
// Vacuum permittivity in F/cm.
constexpr double kEpsilon0 = 8.854187817e-14;

// Havriliak-Negami relaxation: delta_eps / (1 + (i omega tau)^(1 - alpha))^beta.
// Exactly 0 for tau == 0.
Complex havriliak_negami(double delta_eps, double f, double tau, double alpha, double beta);

// Distributed RC impedance: R / (1 + (i omega R C)^(1 - alpha))^beta.
// No shortcut for R, C or f zero: the arithmetic's rules decide.
Complex distributed_rc(double r, double c, double f, double alpha, double beta);

// Jonscher's universal response: sigma_dc (1 + (f/nu_c)^s (1 + i tan(s pi/2))).
// Exactly sigma_dc for s == 0 or nu_c == 0.
Complex bulk_conductivity(double sigma_dc, double s, double nu_c, double f);

// Its last step from x = (f/nu_c)^s and t = tan(s pi/2), for evaluators
// that take t once per call.  Out of line and never inlined, so that every
// caller runs the same instructions and passes on the same NaN.
[[gnu::noinline]] Complex universal_response(double sigma_dc, double x, double t);

// Dyre's random free-energy-barrier model: (sigma_D - sigma_dc)/(i omega eps0)
// with sigma_D = sigma_dc i omega tau / ln(1 + i omega tau).  Exactly 0 for tau == 0.
Complex dyre(double tau, double sigma_dc, double omega);

}  // namespace zavo
