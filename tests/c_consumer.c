/* A plain C99 consumer of the public header, linked against the library:
 * the records, the status codes and the model elements returning a
 * double _Complex as the platform passes it. */
#include <complex.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "reference.h"
#include "zavo.h"

static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* agreement with a value given to ten significant digits */
static int near10(double got, double want) { return fabs(got - want) <= 6e-10 * fabs(want); }

/* an element's value against its reference */
static void check_element(const ReferenceElement *e, double _Complex z) {
    check(near10(creal(z), e->re) && near10(cimag(z), e->im), e->name);
}

int main(void) {
    typedef int32_t(ZAVO_CALL * calculate_fn)(const FitCalculation *);
    const calculate_fn named[2] = {drc_drc_1hn1s_calculate, drc_drc_1hn1s_dyre_calculate};
    const ReferenceElement *e = kReferenceElements;
    FitFunctionInfo info;
    FitCalculation calc;
    double out[2];
    size_t i;

    check(strcmp(package_name(), "zavo") == 0, "package_name");
    check(functions_count() == 2, "functions_count");

    memset(&info, 0, sizeof info);
    info.index = 1;
    check(fitfunc_get_info(&info) == FITFUNC_OK, "fitfunc_get_info(1)");
    check(info.parameter_count == 25 && strcmp(info.name, "DRC-DRC-(3HN|1UDR|Dyre)") == 0,
          "descriptor of function 1");
    info.index = 2;
    check(fitfunc_get_info(&info) == FITFUNC_NO_SUCH_FUNCTION, "fitfunc_get_info(2)");

    check_element(&e[kRefHavneg], eps_havneg(ZAVO_REF_ARGS5(e[kRefHavneg])));
    check_element(&e[kRefRhoDrc], rho_drc(ZAVO_REF_ARGS5(e[kRefRhoDrc])));
    check_element(&e[kRefSigmaBulk], sigma_bulk(ZAVO_REF_ARGS4(e[kRefSigmaBulk])));
    check_element(&e[kRefDyre], eps_dyre(ZAVO_REF_ARGS3(e[kRefDyre])));

    /* each point through the dispatching entry point and the function's own */
    for (i = 0; i < sizeof kReferencePoints / sizeof kReferencePoints[0]; ++i) {
        const ReferencePoint *p = &kReferencePoints[i];
        int k;
        memset(&calc, 0, sizeof calc);
        calc.index = p->index;
        calc.point_count = 1;
        calc.x_values = &p->f;
        calc.y_values = out;
        calc.parameters = kReferenceParameters;
        for (k = 0; k < 2; ++k) {
            out[0] = out[1] = 0;
            check((k == 0 ? fitfunc_calculate(&calc) : named[p->index](&calc)) == FITFUNC_OK,
                  "calculate status");
            if (!(near10(out[0], p->eps_real) && near10(out[1], p->eps_imag))) {
                fprintf(stderr, "function %u at %g Hz: %.10g, %.10g\n", (unsigned)p->index, p->f,
                        out[0], out[1]);
                check(0, k == 0 ? "fitfunc_calculate" : "the function's own entry point");
            }
        }
    }

    if (failures == 0) printf("C consumer: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
