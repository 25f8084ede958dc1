// Model elements.
//
// Havriliak-Negami relaxation (S. Havriliak, S. Negami, Polymer 8, 1967);
// the distributed RC element, the same form applied to an impedance with
// tau = R C; Jonscher's universal dielectric response (A. K. Jonscher,
// Nature 267, 1977) with its Kramers-Kronig-consistent imaginary part; and
// Dyre's random free-energy-barrier model of hopping conduction
// (J. C. Dyre, J. Appl. Phys. 64, 1988).
//
// Every zero test is an ordered comparison: -0 counts as zero, NaN does not
// and goes on to the computation.  Real parts of purely imaginary arguments
// are carried as products with 0 rather than a literal 0, so that an infinite
// frequency or time turns them into NaN.

#include "elements.h"

#include <cmath>

namespace zavo {
namespace {

// (1 + u^(1 - alpha))^beta, the common denominator of the HN and DRC forms.
inline Complex broadened(Complex u, double alpha, double beta) {
    const Complex w = pow(u, {1.0 - alpha, 0.0});
    return pow({1.0 + w.re, w.im}, {beta, 0.0});
}

}  // namespace

Complex havriliak_negami(double delta_eps, double f, double tau, double alpha, double beta) {
    // switched off: nothing else is computed, whatever the other arguments
    if (tau == 0.0) return {0.0, 0.0};
    const Complex u = {(f * 0.0) * tau, (f * kTwoPi) * tau};
    return div({delta_eps, 0.0}, broadened(u, alpha, beta));
}

Complex distributed_rc(double r, double c, double f, double alpha, double beta) {
    const Complex u = {((f * 0.0) * r) * c, ((f * kTwoPi) * r) * c};
    return div({r, 0.0}, broadened(u, alpha, beta));
}

Complex bulk_conductivity(double sigma_dc, double s, double nu_c, double f) {
    // universal response switched off: the plain DC conductivity
    if (s == 0.0 || nu_c == 0.0) return {sigma_dc, 0.0};
    return universal_response(sigma_dc, std::pow(f / nu_c, s), std::tan(s * kHalfPi));
}

Complex universal_response(double sigma_dc, double x, double t) {
    // (t * 0) * x is zero for finite values and NaN when x or t is not finite
    return {sigma_dc * ((t * 0.0) * x + (x + 1.0)), sigma_dc * (t * x)};
}

Complex dyre(double tau, double sigma_dc, double omega) {
    // switched off
    if (tau == 0.0) return {0.0, 0.0};
    const Complex u = {(omega * 0.0) * tau, tau * omega};
    const Complex l = log({1.0 + u.re, u.im});
    const Complex q = div(u, l);
    const Complex r = div({sigma_dc * (q.re - 1.0), sigma_dc * q.im}, {0.0, 1.0});
    return {(r.re / omega) / kEpsilon0, (r.im / omega) / kEpsilon0};
}

}  // namespace zavo
