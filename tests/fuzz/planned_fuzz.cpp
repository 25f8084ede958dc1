// Fuzzes the evaluators the entry points use against the literal
// composition of the elements, and each element's per-call plan against the
// element itself, with arbitrary doubles (NaNs of every sign and payload
// included).
//
// Input bytes: 25 parameter doubles in the positions of the catalogue, then
// up to kMaxPoints frequencies (see Input in fuzz_input.h).  Checked, bit for
// bit, NaN payloads and signs of zero included:
//   - evaluate_circuit and evaluate_circuit_dyre give the outputs of their
//     literal counterparts at every point;
//   - each element's plan, built from the vector's positions as the
//     evaluators build it, gives at every frequency the literal element's
//     value: both distributed RC elements, the three Havriliak-Negami
//     relaxations, the bulk conductivity and the Dyre term at omega = 2 pi f;
//   - the switch-offs: a relaxation or Dyre term with tau == 0 is exactly
//     +0 + 0i, the bulk conductivity with s == 0 or nu_c == 0 exactly
//     sigma_dc + 0i, whatever the other arguments.

#include <cstdint>
#include <vector>

#include "circuit.h"
#include "constants.h"
#include "elements.h"
#include "fuzz_input.h"
#include "plans.h"

namespace {

using zavo::Complex;
using zavo_fuzz::same_bits;

constexpr std::size_t kMaxPoints = 64;

bool same(Complex a, Complex b) { return same_bits(&a.re, &b.re, 1) && same_bits(&a.im, &b.im, 1); }
bool is(Complex z, double re, double im) { return same(z, Complex{re, im}); }

void check_circuits(const double *p, const std::vector<double> &f) {
    const auto n = static_cast<std::int32_t>(f.size());
    std::vector<double> planned(2 * f.size()), literal(2 * f.size());
    zavo::evaluate_circuit(p, n, f.data(), planned.data());
    zavo::evaluate_circuit_literal(p, n, f.data(), literal.data());
    FUZZ_CHECK(same_bits(planned.data(), literal.data(), planned.size()),
               "function 0: the planned evaluator differs from the literal one");
    zavo::evaluate_circuit_dyre(p, n, f.data(), planned.data());
    zavo::evaluate_circuit_dyre_literal(p, n, f.data(), literal.data());
    FUZZ_CHECK(same_bits(planned.data(), literal.data(), planned.size()),
               "function 1: the planned evaluator differs from the literal one");
}

void check_elements(const double *p, double f) {
    // DRC 1, DRC 2, HN 1, HN 2, HN 3, as the evaluators plan them
    const zavo::BroadenedPlan plans[5] = {
        zavo::BroadenedPlan::impedance_of(p[0], p[1], p[2], p[3]),
        zavo::BroadenedPlan::impedance_of(p[4], p[5], p[6], p[7]),
        zavo::BroadenedPlan::relaxation(p[12], p[15], p[13], p[14]),
        zavo::BroadenedPlan::relaxation(p[16], p[19], p[17], p[18]),
        zavo::BroadenedPlan::relaxation(p[20], p[23], p[21], p[22])};
    Complex planned[5];
    zavo::broadened_at(plans, f, planned);
    const Complex literal[5] = {zavo::distributed_rc(p[0], p[1], f, p[2], p[3]),
                                zavo::distributed_rc(p[4], p[5], f, p[6], p[7]),
                                zavo::havriliak_negami(p[12], f, p[15], p[13], p[14]),
                                zavo::havriliak_negami(p[16], f, p[19], p[17], p[18]),
                                zavo::havriliak_negami(p[20], f, p[23], p[21], p[22])};
    for (int i = 0; i < 5; ++i)
        FUZZ_CHECK(same(planned[i], literal[i]), "a broadened element's plan differs from it");
    const double tau_hn[3] = {p[15], p[19], p[23]};
    for (int i = 0; i < 3; ++i)
        if (tau_hn[i] == 0.0)
            FUZZ_CHECK(is(literal[2 + i], 0.0, 0.0), "HN with tau = 0 is not +0 + 0i");

    const double sigma_dc = p[8], nu_c = p[9], s = p[10];
    const Complex bulk = zavo::bulk_conductivity(sigma_dc, s, nu_c, f);
    FUZZ_CHECK(same(zavo::BulkConductivityPlan::make(sigma_dc, s, nu_c).at(f), bulk),
               "the bulk conductivity's plan differs from it");
    if (s == 0.0 || nu_c == 0.0)
        FUZZ_CHECK(is(bulk, sigma_dc, 0.0),
                   "the bulk conductivity switched off is not sigma_dc + 0i");

    const double tau_d = p[24], omega = f * zavo::kTwoPi;
    const Complex d = zavo::dyre(tau_d, sigma_dc, omega);
    FUZZ_CHECK(same(zavo::DyrePlan::make(tau_d, sigma_dc).at(omega), d),
               "the Dyre term's plan differs from it");
    if (tau_d == 0.0) FUZZ_CHECK(is(d, 0.0, 0.0), "the Dyre term with tau = 0 is not +0 + 0i");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    zavo_fuzz::Input in(data, size);
    double p[zavo::kCircuitDyreParameters];
    for (double &v : p) v = in.take<double>();
    std::vector<double> f;
    while (in.remaining() > 0 && f.size() < kMaxPoints) f.push_back(in.take<double>());

    check_circuits(p, f);
    for (double x : f) check_elements(p, x);
    return 0;
}
