// The two equivalent circuits: two distributed RC elements in series with a
// sample, the sample a bulk conductivity with universal response in parallel
// with three Havriliak-Negami relaxations, eps_inf and (with Dyre) Dyre's
// hopping term.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zavo {

// Parameter counts, positions as in the catalogue; the Dyre variant reads
// tau_D from the last position.
constexpr int kCircuitParameters = 24;
constexpr int kCircuitDyreParameters = 25;

// Position of eps' of point k in the output array; eps'' follows it.  Taken
// as size_t: for counts above 2^30, 2k does not fit a 32-bit int.
constexpr std::size_t output_slot(std::int32_t k) { return 2 * static_cast<std::size_t>(k); }

// Evaluates the circuit at `count` frequencies (Hz), writing eps' and eps''
// of point k to out[2k] and out[2k + 1].  The parameter vector is copied
// before the first point; `out` must not overlap `freq`.  A count of zero or
// less writes nothing.
void evaluate_circuit(const double *params, std::int32_t count, const double *freq, double *out);
void evaluate_circuit_dyre(const double *params, std::int32_t count, const double *freq,
                           double *out);

// The same outputs, to the bit, by composing the elements literally at every
// point: what the evaluators above are tested against.
void evaluate_circuit_literal(const double *params, std::int32_t count, const double *freq,
                              double *out);
void evaluate_circuit_dyre_literal(const double *params, std::int32_t count, const double *freq,
                                   double *out);

// One of the four evaluators above from point `first` on: the points before
// it are neither read nor written.  The tests reach the last slots of the
// largest counts so, without evaluating the 2^31 points before them.
enum class Evaluator { kCircuit, kCircuitDyre, kCircuitLiteral, kCircuitDyreLiteral };
void evaluate_points(Evaluator evaluator, std::int32_t first, const double *params,
                     std::int32_t count, const double *freq, double *out);

}  // namespace zavo
