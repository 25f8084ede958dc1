// The four model elements of the equivalent circuits.  Each is a pure
// function of a few doubles; every complex step goes through the package's
// own arithmetic, so that switched-off and degenerate elements take their
// values from its special-value rules.
//
// The small steps below the four (switch-off tests, the base products, the
// Dyre term's last steps) are inline here, so that the evaluators' per-call
// plans (plans.h) take each of them from the same one place.
//
// Units: f in Hz, omega in 1/s, times in s, conductivities in 1/(Ohm cm),
// so that a conductivity over omega * kEpsilon0 is a relative permittivity.
#pragma once

#include "complex.h"
#include "constants.h"

namespace zavo {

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

// Switch-offs.  Each is an ordered comparison: -0 counts as zero, NaN does
// not and goes on to the computation.
// A relaxation with tau == 0 is 0 + 0i, nothing else computed.
inline bool relaxation_off(double tau) { return tau == 0.0; }
// The universal response with s == 0 or nu_c == 0 leaves sigma_dc + 0i.
inline bool universal_response_off(double s, double nu_c) { return s == 0.0 || nu_c == 0.0; }
// The Dyre term with tau == 0 is 0 + 0i.
inline bool dyre_off(double tau) { return tau == 0.0; }

// The bases i omega tau, i omega R C and i omega tau of the Dyre term, in
// the order each element multiplies.  Their real parts are products with 0
// rather than a literal 0, so that an infinite frequency or time turns them
// into NaN.
inline Complex relaxation_base(double f, double tau) {
    return {(f * 0.0) * tau, (f * kTwoPi) * tau};
}
inline Complex impedance_base(double f, double r, double c) {
    return {((f * 0.0) * r) * c, ((f * kTwoPi) * r) * c};
}
inline Complex dyre_base(double omega, double tau) { return {(omega * 0.0) * tau, tau * omega}; }

// The Dyre term after its logarithm L = Log(1 + u): q = u/L, then
// r = sigma_dc (q - 1)/i, then r/(omega eps0).  `divide` is div, or a
// division that gives div's bits on the operands it is given.
template <typename Divide>
inline Complex dyre_tail(Complex u, Complex l, double sigma_dc, double omega, Divide divide) {
    const Complex q = divide(u, l);
    const Complex r = divide(Complex{sigma_dc * (q.re - 1.0), sigma_dc * q.im}, Complex{0.0, 1.0});
    return {(r.re / omega) / kEpsilon0, (r.im / omega) / kEpsilon0};
}

}  // namespace zavo
