// Circuit evaluation.  With omega = 2 pi f:
//   rho_sample = 1 / (sigma_UDR(f) + i omega eps0 (eps_inf + sum H_n [+ D]))
//   T          = rho_sample + Z1 + Z2
//   eps*       = 1 / (i omega eps0 T) = eps' - i eps''
// and the package writes eps' and eps'' (positive for a lossy circuit).
// Sums are taken part by part in a fixed order and the output scaling left
// to right, so that results are reproducible to the bit.

#include "circuit.h"

#include "elements.h"

namespace zavo {
namespace {

struct Parameters {
    double r1, c1, alpha_drc1, beta_drc1;
    double r2, c2, alpha_drc2, beta_drc2;
    double sigma_dc, nu_c, s, eps_inf;
    double de1, alpha1, beta1, tau1;
    double de2, alpha2, beta2, tau2;
    double de3, alpha3, beta3, tau3;
    double tau_d;
};

Parameters read_parameters(const double *p, bool with_dyre) {
    return {p[0],  p[1],  p[2],  p[3],  p[4],  p[5],  p[6],  p[7],  p[8],
            p[9],  p[10], p[11], p[12], p[13], p[14], p[15], p[16], p[17],
            p[18], p[19], p[20], p[21], p[22], p[23], with_dyre ? p[24] : 0.0};
}

template <bool WithDyre>
void evaluate(const double *params, std::int32_t count, const double *freq, double *out) {
    // the whole vector is read first, even for an empty call
    const Parameters p = read_parameters(params, WithDyre);
    for (std::int32_t k = 0; k < count; ++k) {
        const double f = freq[k];
        const Complex z1 = distributed_rc(p.r1, p.c1, f, p.alpha_drc1, p.beta_drc1);
        const Complex z2 = distributed_rc(p.r2, p.c2, f, p.alpha_drc2, p.beta_drc2);

        const Complex h1 = havriliak_negami(p.de1, f, p.tau1, p.alpha1, p.beta1);
        const Complex h2 = havriliak_negami(p.de2, f, p.tau2, p.alpha2, p.beta2);
        const Complex h3 = havriliak_negami(p.de3, f, p.tau3, p.alpha3, p.beta3);
        Complex e = {((p.eps_inf + h1.re) + h2.re) + h3.re, (h1.im + h2.im) + h3.im};
        if (WithDyre) {
            const Complex d = dyre(p.tau_d, p.sigma_dc, f * kTwoPi);
            e = {e.re + d.re, e.im + d.im};
        }

        // displacement conductivity i omega eps0 E
        const Complex displacement = mul(e, {(f * 0.0) * kEpsilon0, (f * kTwoPi) * kEpsilon0});
        const Complex sigma = bulk_conductivity(p.sigma_dc, p.s, p.nu_c, f);
        const Complex rho =
            div({1.0, 0.0}, {displacement.re + sigma.re, displacement.im + sigma.im});

        const Complex t = {(rho.re + z1.re) + z2.re, (rho.im + z1.im) + z2.im};
        const Complex g = div({1.0, 0.0}, t);
        const Complex q = div(g, {0.0, 1.0});

        const std::size_t slot = output_slot(k);
        out[slot] = q.re * 0.5 / kPi / f / kEpsilon0;
        out[slot + 1] = -(q.im * 0.5 / kPi / f / kEpsilon0);
    }
}

}  // namespace

void evaluate_circuit(const double *params, std::int32_t count, const double *freq, double *out) {
    evaluate<false>(params, count, freq, out);
}

void evaluate_circuit_dyre(const double *params, std::int32_t count, const double *freq,
                           double *out) {
    evaluate<true>(params, count, freq, out);
}

}  // namespace zavo
