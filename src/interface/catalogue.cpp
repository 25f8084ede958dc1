/*
 * Defines the two function records that the descriptor entry points copy out to the host, and the
 * parameter tables they point to. Macros hold the 24 shared entries; the first function expands
 * them as they stand, the second adds one entry at the end of each table. Tables and evaluators
 * are tied together by position alone, and the compile-time checks cover the lengths but not the
 * order.
 */
#include "catalogue.h"

#include <iterator>

#include "circuit.h"

namespace zavo {
namespace {

// Positions 0..23 mean the same in both functions; function 1 appends the
// Dyre relaxation time at position 24.  Strings are UTF-8 (Greek letters,
// U+03A9 for the ohm in "1/Ωcm", U+221E for infinity).
#define ZAVO_CIRCUIT_NAMES                                                         \
    "R1", "C1", "αdrc1", "βdrc1", "R2", "C2", "αdrc2", "βdrc2", "σdc", "νc", "s", \
        "ε∞", "Δε1", "αHN1", "βHN1", "τHN1", "Δε2", "αHN2", "βHN2", "τHN2", "Δε3",  \
        "αHN3", "βHN3", "τHN3"

// Row 3 reads "Asymmetrische" and row 7 "Asymmetric": hosts and saved
// projects match on these strings, so each stays as it has always read.
#define ZAVO_CIRCUIT_DESCRIPTIONS                                                            \
    "Resistivity of first distributed RC", "Capacity of first distributed RC",               \
        "Symmetric broadening of first distributed RC",                                      \
        "Asymmetrische broadening of first distributed RC",                                  \
        "Resistivity of second distributed RC", "Capacity of second distributed RC",         \
        "Symmetric broadening of second distributed RC",                                     \
        "Asymmetric broadening of second distributed RC", "DC conductivity (1/Ωcm)",        \
        "Hopping rate. Set to 0 if UDR not used.", "UDR exponent",                           \
        "Dielectric constant at infinite frequency",                                         \
        "Relaxation strength of Havriliak-Negami relaxation 1",                              \
        "Symmetric broadening of Havriliak-Negami relaxation 1",                             \
        "Asymmetric broadening of Havriliak-Negami relaxation 1",                            \
        "Relaxation time of Havriliak-Negami relaxation 1. Set to 0 if HN not used.",        \
        "Relaxation strength of Havriliak-Negami relaxation 2",                              \
        "Symmetric broadening of Havriliak-Negami relaxation 2",                             \
        "Asymmetric broadening of Havriliak-Negami relaxation 2",                            \
        "Relaxation time of Havriliak-Negami relaxation 2. Set to 0 if HN not used.",        \
        "Relaxation strength of Havriliak-Negami relaxation 3",                              \
        "Symmetric broadening of Havriliak-Negami relaxation 3",                             \
        "Asymmetric broadening of Havriliak-Negami relaxation 3",                            \
        "Relaxation time of Havriliak-Negami relaxation 3. Set to 0 if HN not used."

// One flag per position; a parameter added to the names needs one here as well, or the length
// checks below stop the build.
#define ZAVO_CIRCUIT_FLAGS 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1

// Defaults switch off every relaxation (tau = 0), the universal response
// (nu_c = 0) and both distributed RC elements (R = 0), leaving sigma_dc = 1
// in parallel with eps_inf = 1.
#define ZAVO_CIRCUIT_DEFAULTS                                                              \
    0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, \
        0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0

// Both functions expand the macros into arrays of their own, so a write into one function's tables
// leaves the other's untouched.
const char *circuit_names[] = {ZAVO_CIRCUIT_NAMES};
const char *circuit_descriptions[] = {ZAVO_CIRCUIT_DESCRIPTIONS};
std::int32_t circuit_flags[] = {ZAVO_CIRCUIT_FLAGS};
// Matched by position: the 1.0 at 3, 7, 14, 18 and 22 belong to the β parameters, those at 8 and
// 11 to σdc and ε∞.
double circuit_defaults[] = {ZAVO_CIRCUIT_DEFAULTS};

const char *dyre_names[] = {ZAVO_CIRCUIT_NAMES, "τD"};
// The comma after the macro matters: without it the last shared text and the added one would join
// into a single literal, leaving the table one entry short.
const char *dyre_descriptions[] = {ZAVO_CIRCUIT_DESCRIPTIONS,
                                   "Relaxation time of ion hopping in Dyre-model"};
std::int32_t dyre_flags[] = {ZAVO_CIRCUIT_FLAGS, 1};
double dyre_defaults[] = {ZAVO_CIRCUIT_DEFAULTS, 0.0};

// every table has exactly the evaluators' parameter count
static_assert(std::size(circuit_names) == kCircuitParameters &&
              std::size(circuit_descriptions) == kCircuitParameters &&
              std::size(circuit_flags) == kCircuitParameters &&
              std::size(circuit_defaults) == kCircuitParameters);
// The host gets bare pointers and a count, so a table shorter than its count would be read past
// its end. A change to the shared macros alters both functions, so both constants must follow.
static_assert(std::size(dyre_names) == kCircuitDyreParameters &&
              std::size(dyre_descriptions) == kCircuitDyreParameters &&
              std::size(dyre_flags) == kCircuitDyreParameters &&
              std::size(dyre_defaults) == kCircuitDyreParameters);

#undef ZAVO_CIRCUIT_NAMES
#undef ZAVO_CIRCUIT_DESCRIPTIONS
#undef ZAVO_CIRCUIT_FLAGS
#undef ZAVO_CIRCUIT_DEFAULTS

}  // namespace

// Fields are filled in declaration order, and swapping neighbours of one type, such as the
// dimensions 1 and 2, would still compile. The extern declaration in the header gives this const
// object external linkage.
const FunctionEntry kCircuit = {
    "DRC-DRC-(3HN|1UDR)",
    "Series of two DRC and one sample. Sample is a parallel circuit of 1 UDR, 3 Hav-Neg and ε∞.",
    "Dielectric",
    "2.0",
    1,
    2,
    kCircuitParameters,
    circuit_names,
    circuit_descriptions,
    circuit_flags,
    circuit_defaults,
};

// Handed out for index 1, which fitfunc_calculate sends to the Dyre evaluator, so both switches
// must keep the same numbering. The count is one higher than for kCircuit, and the circuit tables
// have no element at position 24 to match it.
const FunctionEntry kCircuitDyre = {
    "DRC-DRC-(3HN|1UDR|Dyre)",
    "Series of two DRC and one sample. Sample is a parallel circuit of 1 UDR, 3 Hav-Neg, ε∞ and "
    "Dyre-model.",
    "Dielectric",
    "1.0",
    1,
    2,
    kCircuitDyreParameters,
    dyre_names,
    dyre_descriptions,
    dyre_flags,
    dyre_defaults,
};

}  // namespace zavo
