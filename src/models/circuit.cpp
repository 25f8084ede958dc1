// Circuit evaluation.  With omega = 2 pi f:
//   rho_sample = 1 / (sigma_UDR(f) + i omega eps0 (eps_inf + sum H_n [+ D]))
//   T          = rho_sample + Z1 + Z2
//   eps*       = 1 / (i omega eps0 T) = eps' - i eps''
// and the package writes eps' and eps'' (positive for a lossy circuit).
// Sums are taken part by part in a fixed order and the output scaling left
// to right, so that results are reproducible to the bit.
//
// Two evaluators give the same doubles: the literal one composes the
// exported elements at every point; the one the entry points use works out
// the elements' per-call invariants once (plans.h) and then does at each
// point only what varies with the frequency, the rest of the circuit with
// the first steps of mul and div alone wherever no NaN arises.

#include "circuit.h"

#include <cmath>

#include "codegen.h"
#include "constants.h"
#include "elements.h"
#include "plans.h"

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
    return {p[0],  p[1],  p[2],  p[3],  p[4],
            p[5],  p[6],  p[7],  p[8],  p[9],
            p[10], p[11], p[12], p[13], p[14],
            p[15], p[16], p[17], p[18], p[19],
            p[20], p[21], p[22], p[23], with_dyre ? p[24] : 0.0};
}

// The rest of the circuit at one point, from the elements' values: the
// sample's permittivity, its conductivity and resistivity, the series sum,
// and the circuit's conductivity over i, Q.  `times` and `over` are the
// multiplication and the division.
template <bool WithDyre, typename Times, typename Over>
inline Complex circuit_at(double f, double eps_inf, const Complex (&h)[4], const Complex &sigma,
                          const Complex &z1, const Complex &z2, Times times, Over over) {
    // the sample permittivity, part by part; h[3] is the Dyre term
    Complex e = {((eps_inf + h[0].re) + h[1].re) + h[2].re, (h[0].im + h[1].im) + h[2].im};
    if (WithDyre) e = {e.re + h[3].re, e.im + h[3].im};
    // displacement conductivity i omega eps0 E
    const Complex displacement = times(e, Complex{(f * 0.0) * kEpsilon0, (f * kTwoPi) * kEpsilon0});
    const Complex rho =
        over(Complex{1.0, 0.0}, Complex{displacement.re + sigma.re, displacement.im + sigma.im});

    const Complex t = {(rho.re + z1.re) + z2.re, (rho.im + z1.im) + z2.im};
    const Complex g = over(Complex{1.0, 0.0}, t);
    return over(g, Complex{0.0, 1.0});
}

// Smith's formula alone, as circuit_at takes a division.
inline Complex smith_quotient_of(Complex z, Complex w) {
    return smith_quotient(z.re, z.im, w.re, w.im);
}

// eps' and eps'' from Q.
inline void write_point(Complex q, double f, double *out) {
    out[0] = q.re * 0.5 / kPi / f / kEpsilon0;
    out[1] = -(q.im * 0.5 / kPi / f / kEpsilon0);
}

// The circuit at one point with the package's own mul and div.  Both
// evaluators share this one body, so that their outputs agree to the bit,
// NaN payloads included: which of two NaN operands an addition passes on
// is the compiler's choice.
template <bool WithDyre>
[[gnu::noinline]] void combine(double f, double eps_inf, const Complex (&h)[4], Complex sigma,
                               Complex z1, Complex z2, double *out) {
    write_point(circuit_at<WithDyre>(f, eps_inf, h, sigma, z1, z2, mul, div), f, out);
}

template <bool WithDyre>
ZAVO_NO_SLP_VECTORIZE void evaluate_planned(const double *params, std::int32_t first,
                                            std::int32_t count, const double *freq, double *out) {
    // the whole vector is read first, even for an empty call
    const Parameters p = read_parameters(params, WithDyre);
    // DRC 1, DRC 2, HN 1, HN 2, HN 3
    const BroadenedPlan plans[5] = {
        BroadenedPlan::impedance_of(p.r1, p.c1, p.alpha_drc1, p.beta_drc1),
        BroadenedPlan::impedance_of(p.r2, p.c2, p.alpha_drc2, p.beta_drc2),
        BroadenedPlan::relaxation(p.de1, p.tau1, p.alpha1, p.beta1),
        BroadenedPlan::relaxation(p.de2, p.tau2, p.alpha2, p.beta2),
        BroadenedPlan::relaxation(p.de3, p.tau3, p.alpha3, p.beta3)};
    const BulkConductivityPlan bulk = BulkConductivityPlan::make(p.sigma_dc, p.s, p.nu_c);
    const DyrePlan hopping = DyrePlan::make(p.tau_d, p.sigma_dc);
    for (std::int32_t k = first; k < count; ++k) {
        const double f = freq[k];
        // the Dyre term first: its maths calls overlap with the elements'
        const Complex d = WithDyre ? hopping.at(f * kTwoPi) : Complex{};
        Complex el[5];
        broadened_at(plans, f, el);
        const Complex h[4] = {el[2], el[3], el[4], d};
        const Complex sigma = bulk.at(f);
        if (kCircuitInline) {
            // Without a NaN anywhere mul and div are their first steps, so a
            // Q formed by those alone with no NaN in it is combine's.
            const Complex q = circuit_at<WithDyre>(f, p.eps_inf, h, sigma, el[0], el[1],
                                                   plain_product, smith_quotient_of);
            if (!std::isnan(q.re) && !std::isnan(q.im)) {
                write_point(q, f, out + output_slot(k));
                continue;
            }
        }
        combine<WithDyre>(f, p.eps_inf, h, sigma, el[0], el[1], out + output_slot(k));
    }
}

template <bool WithDyre>
void evaluate_literal(const double *params, std::int32_t first, std::int32_t count,
                      const double *freq, double *out) {
    // the whole vector is read first, even for an empty call
    const Parameters p = read_parameters(params, WithDyre);
    for (std::int32_t k = first; k < count; ++k) {
        const double f = freq[k];
        const Complex z1 = distributed_rc(p.r1, p.c1, f, p.alpha_drc1, p.beta_drc1);
        const Complex z2 = distributed_rc(p.r2, p.c2, f, p.alpha_drc2, p.beta_drc2);

        const Complex h[4] = {havriliak_negami(p.de1, f, p.tau1, p.alpha1, p.beta1),
                              havriliak_negami(p.de2, f, p.tau2, p.alpha2, p.beta2),
                              havriliak_negami(p.de3, f, p.tau3, p.alpha3, p.beta3),
                              WithDyre ? dyre(p.tau_d, p.sigma_dc, f * kTwoPi) : Complex{}};
        combine<WithDyre>(f, p.eps_inf, h, bulk_conductivity(p.sigma_dc, p.s, p.nu_c, f), z1, z2,
                          out + output_slot(k));
    }
}

}  // namespace

void evaluate_points(Evaluator evaluator, std::int32_t first, const double *params,
                     std::int32_t count, const double *freq, double *out) {
    switch (evaluator) {
        case Evaluator::kCircuit: return evaluate_planned<false>(params, first, count, freq, out);
        case Evaluator::kCircuitDyre:
            return evaluate_planned<true>(params, first, count, freq, out);
        case Evaluator::kCircuitLiteral:
            return evaluate_literal<false>(params, first, count, freq, out);
        case Evaluator::kCircuitDyreLiteral:
            return evaluate_literal<true>(params, first, count, freq, out);
    }
}

void evaluate_circuit(const double *params, std::int32_t count, const double *freq, double *out) {
    evaluate_planned<false>(params, 0, count, freq, out);
}

void evaluate_circuit_dyre(const double *params, std::int32_t count, const double *freq,
                           double *out) {
    evaluate_planned<true>(params, 0, count, freq, out);
}

void evaluate_circuit_literal(const double *params, std::int32_t count, const double *freq,
                              double *out) {
    evaluate_literal<false>(params, 0, count, freq, out);
}

void evaluate_circuit_dyre_literal(const double *params, std::int32_t count, const double *freq,
                                   double *out) {
    evaluate_literal<true>(params, 0, count, freq, out);
}

}  // namespace zavo
