/* The catalogue a host must read back from the plug-in, byte for byte:
 * both functions' descriptors and the parameter table they share.  Valid C
 * and C++, for the GoogleTest suites and the C test hosts alike. */
#ifndef ZAVO_TEST_EXPECTED_CATALOGUE_H
#define ZAVO_TEST_EXPECTED_CATALOGUE_H

#include "zavo.h"

/* The tables of the test headers: each file that includes them uses some,
 * not all. */
#if defined(__GNUC__)
#define ZAVO_TEST_TABLE static const __attribute__((unused))
#else
#define ZAVO_TEST_TABLE static const
#endif

/* UTF-8 spelled out byte by byte, so the tests do not depend on how their
 * files are encoded. */
#define A "\xce\xb1"          /* alpha U+03B1 */
#define B "\xce\xb2"          /* beta U+03B2 */
#define DE "\xce\x94\xce\xb5" /* Delta epsilon */
#define EPS "\xce\xb5"        /* epsilon U+03B5 */
#define NU "\xce\xbd"         /* nu U+03BD */
#define SIG "\xcf\x83"        /* sigma U+03C3 */
#define TAU "\xcf\x84"        /* tau U+03C4 */
#define OHM "\xce\xa9"        /* Greek capital omega U+03A9 */
#define INF "\xe2\x88\x9e"    /* infinity U+221E */

ZAVO_TEST_TABLE char *const kNames[25] = {
    "R1",    "C1",      A "drc1", B "drc1", "R2",    "C2",      A "drc2",  B "drc2", SIG "dc",
    NU "c",  "s",       EPS INF,  DE "1",   A "HN1", B "HN1",   TAU "HN1", DE "2",   A "HN2",
    B "HN2", TAU "HN2", DE "3",   A "HN3",  B "HN3", TAU "HN3", TAU "D"};

ZAVO_TEST_TABLE char *const kDescriptions[25] = {
    "Resistivity of first distributed RC",
    "Capacity of first distributed RC",
    "Symmetric broadening of first distributed RC",
    "Asymmetrische broadening of first distributed RC",
    "Resistivity of second distributed RC",
    "Capacity of second distributed RC",
    "Symmetric broadening of second distributed RC",
    "Asymmetric broadening of second distributed RC",
    "DC conductivity (1/" OHM "cm)",
    "Hopping rate. Set to 0 if UDR not used.",
    "UDR exponent",
    "Dielectric constant at infinite frequency",
    "Relaxation strength of Havriliak-Negami relaxation 1",
    "Symmetric broadening of Havriliak-Negami relaxation 1",
    "Asymmetric broadening of Havriliak-Negami relaxation 1",
    "Relaxation time of Havriliak-Negami relaxation 1. Set to 0 if HN not used.",
    "Relaxation strength of Havriliak-Negami relaxation 2",
    "Symmetric broadening of Havriliak-Negami relaxation 2",
    "Asymmetric broadening of Havriliak-Negami relaxation 2",
    "Relaxation time of Havriliak-Negami relaxation 2. Set to 0 if HN not used.",
    "Relaxation strength of Havriliak-Negami relaxation 3",
    "Symmetric broadening of Havriliak-Negami relaxation 3",
    "Asymmetric broadening of Havriliak-Negami relaxation 3",
    "Relaxation time of Havriliak-Negami relaxation 3. Set to 0 if HN not used.",
    "Relaxation time of ion hopping in Dyre-model"};

ZAVO_TEST_TABLE double kDefaults[25] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0,
                                        0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};

typedef struct Expected {
    const char *name;
    const char *description;
    const char *version;
    int32_t parameter_count;
} Expected;

ZAVO_TEST_TABLE Expected kFunctions[2] = {
    {"DRC-DRC-(3HN|1UDR)",
     "Series of two DRC and one sample. Sample is a parallel circuit of 1 UDR, 3 Hav-Neg "
     "and " EPS INF ".",
     "2.0", 24},
    {"DRC-DRC-(3HN|1UDR|Dyre)",
     "Series of two DRC and one sample. Sample is a parallel circuit of 1 UDR, 3 Hav-Neg, " EPS INF
     " and Dyre-model.",
     "1.0", 25},
};

#undef A
#undef B
#undef DE
#undef EPS
#undef NU
#undef SIG
#undef TAU
#undef OHM
#undef INF

#endif
