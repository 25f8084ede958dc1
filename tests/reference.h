/* What the tests share about evaluating and describing: the reference
 * parameter vector, the package's values for it and for the elements at
 * fixed arguments (ten significant digits), and the members a descriptor
 * fill writes.  Valid C and C++, for the GoogleTest suites and the C test
 * hosts alike; the catalogue's own tables (names, defaults) are in
 * expected_catalogue.h, included here. */
#ifndef ZAVO_TEST_REFERENCE_H
#define ZAVO_TEST_REFERENCE_H

#include <stddef.h>

#include "expected_catalogue.h"
#include "zavo.h"

/* Both circuits switched fully on: two distributed RC elements, the
 * conductivity with universal response, three relaxations and (function 1)
 * Dyre's term. */
ZAVO_TEST_TABLE double kReferenceParameters[25] = {
    1e5,  1e-10, 0.1, 0.9,  /* first DRC: R1, C1, alpha, beta */
    1000, 1e-8,  0.2, 1,    /* second DRC */
    1e-8, 1e4,   0.6, 3,    /* sigma_dc, nu_c, s, eps_inf */
    5,    0.2,   0.8, 1e-5, /* first relaxation: delta eps, alpha, beta, tau */
    2,    0,     1,   0.01, /* second relaxation */
    1,    0.5,   0.5, 1,    /* third relaxation */
    1e-6};                  /* tau_D */

/* eps' and eps'' of function `index` at frequency `f` for kReferenceParameters */
typedef struct ReferencePoint {
    uint32_t index;
    double f, eps_real, eps_imag;
} ReferencePoint;

ZAVO_TEST_TABLE ReferencePoint kReferencePoints[5] = {
    {0, 0.1, 257.6531994, 179749.2054}, {0, 100, 23.77115072, 191.3382139},
    {0, 1e5, 4.938692825, 1.972581843}, {1, 100, 23.82749987, 191.3382338},
    {1, 1e5, 4.992858935, 1.977872865},
};

/* Each element at one set of arguments, in its entry point's order (the
 * ones it does not take are 0), and its value re + i im. */
typedef struct ReferenceElement {
    const char *name;
    double args[5];
    double re, im;
} ReferenceElement;

enum { kRefHavneg, kRefRhoDrc, kRefSigmaBulk, kRefDyre };

ZAVO_TEST_TABLE ReferenceElement kReferenceElements[4] = {
    {"eps_havneg", {10, 1000, 0.001, 0.2, 0.8}, 1.908093013, -2.146956431},
    {"rho_drc", {1e6, 1e-9, 1000, 0.1, 0.9}, 96453.57250, -193841.6520},
    {"sigma_bulk", {1e-6, 0.6, 1000, 1e4, 0}, 4.981071706e-6, 5.479475120e-6},
    /* omega = 2 pi 1000 */
    {"eps_dyre", {1e-4, 1e-6, 6.283185307179586 * 1000, 0, 0}, 548.8045115, -53.00236874},
};

/* the arguments of a ReferenceElement, for an element taking n of them */
#define ZAVO_REF_ARGS3(e) (e).args[0], (e).args[1], (e).args[2]
#define ZAVO_REF_ARGS4(e) ZAVO_REF_ARGS3(e), (e).args[3]
#define ZAVO_REF_ARGS5(e) ZAVO_REF_ARGS4(e), (e).args[4]

/* The twelve members of FitFunctionInfo a descriptor fill writes, as byte
 * ranges; `index` is the host's, and every other byte of the host's record
 * stays as it was. */
typedef struct WrittenMember {
    size_t offset, size;
} WrittenMember;

#define ZAVO_MEMBER(m) offsetof(FitFunctionInfo, m), sizeof(((FitFunctionInfo *)0)->m)
ZAVO_TEST_TABLE WrittenMember kWrittenMembers[12] = {
    {ZAVO_MEMBER(name)},
    {ZAVO_MEMBER(display_name)},
    {ZAVO_MEMBER(description)},
    {ZAVO_MEMBER(category)},
    {ZAVO_MEMBER(x_dimension)},
    {ZAVO_MEMBER(y_dimension)},
    {ZAVO_MEMBER(parameter_count)},
    {ZAVO_MEMBER(parameter_names)},
    {ZAVO_MEMBER(parameter_descriptions)},
    {ZAVO_MEMBER(parameter_flags)},
    {ZAVO_MEMBER(parameter_defaults)},
    {ZAVO_MEMBER(version)},
};
#undef ZAVO_MEMBER

/* whether byte `offset` of a FitFunctionInfo lies in a written member */
static inline int zavo_written_byte(size_t offset) {
    size_t m;
    for (m = 0; m < sizeof kWrittenMembers / sizeof kWrittenMembers[0]; ++m)
        if (offset >= kWrittenMembers[m].offset &&
            offset < kWrittenMembers[m].offset + kWrittenMembers[m].size)
            return 1;
    return 0;
}

#ifdef __cplusplus
#include <algorithm>
#include <array>

namespace zavo_test {

// A parameter vector of function 1; function 0 reads the first 24.
using Vector = std::array<double, 25>;

inline Vector vector_of(const double (&p)[25]) {
    Vector v;
    std::copy(p, p + 25, v.begin());
    return v;
}

}  // namespace zavo_test
#endif

#endif
