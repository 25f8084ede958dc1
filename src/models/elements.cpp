// Model elements.
//
// Havriliak-Negami relaxation (S. Havriliak, S. Negami, Polymer 8, 1967);
// the distributed RC element, the same form applied to an impedance with
// tau = R C; Jonscher's universal dielectric response (A. K. Jonscher,
// Nature 267, 1977) with its Kramers-Kronig-consistent imaginary part; and
// Dyre's random free-energy-barrier model of hopping conduction
// (J. C. Dyre, J. Appl. Phys. 64, 1988).
//
// The switch-off tests, the bases u and the Dyre term's last steps are the
// inline ones of elements.h.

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
    if (relaxation_off(tau)) return {0.0, 0.0};
    return div({delta_eps, 0.0}, broadened(relaxation_base(f, tau), alpha, beta));
}

Complex distributed_rc(double r, double c, double f, double alpha, double beta) {
    return div({r, 0.0}, broadened(impedance_base(f, r, c), alpha, beta));
}

Complex bulk_conductivity(double sigma_dc, double s, double nu_c, double f) {
    // universal response switched off: the plain DC conductivity
    if (universal_response_off(s, nu_c)) return {sigma_dc, 0.0};
    return universal_response(sigma_dc, std::pow(f / nu_c, s), std::tan(s * kHalfPi));
}

Complex universal_response(double sigma_dc, double x, double t) {
    // (t * 0) * x is zero for finite values and NaN when x or t is not finite
    return {sigma_dc * ((t * 0.0) * x + (x + 1.0)), sigma_dc * (t * x)};
}

Complex dyre(double tau, double sigma_dc, double omega) {
    // switched off
    if (dyre_off(tau)) return {0.0, 0.0};
    // dyre_base(omega, tau), written out: taken from an inline function, its
    // two products are paired into one vector product that passes on omega's
    // NaN where tau * omega has always passed on tau's
    const Complex u = {(omega * 0.0) * tau, tau * omega};
    return dyre_tail(u, log({1.0 + u.re, u.im}), sigma_dc, omega, div);
}

}  // namespace zavo
