/* A plain C99 consumer of the public header, linked against the library:
 * the records, the status codes and the model elements returning a
 * double _Complex as the platform passes it. */
#include <complex.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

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

int main(void) {
    FitFunctionInfo info;
    FitCalculation calc;
    double params[25] = {1e5, 1e-10, 0.1, 0.9, 1000, 1e-8, 0.2, 1, 1e-8, 1e4, 0.6, 3,  5,
                         0.2, 0.8,   1e-5, 2,  0,  1,   0.01, 1, 0.5, 0.5, 1, 1e-6};
    double freq[1] = {100.0};
    double out[2];
    double _Complex z;

    check(strcmp(package_name(), "zavo") == 0, "package_name");
    check(functions_count() == 2, "functions_count");

    memset(&info, 0, sizeof info);
    info.index = 1;
    check(fitfunc_get_info(&info) == FITFUNC_OK, "fitfunc_get_info(1)");
    check(info.parameter_count == 25 && strcmp(info.name, "DRC-DRC-(3HN|1UDR|Dyre)") == 0,
          "descriptor of function 1");
    info.index = 2;
    check(fitfunc_get_info(&info) == FITFUNC_NO_SUCH_FUNCTION, "fitfunc_get_info(2)");

    z = eps_havneg(10, 1000, 0.001, 0.2, 0.8);
    check(near10(creal(z), 1.908093013) && near10(cimag(z), -2.146956431), "eps_havneg");
    z = rho_drc(1e6, 1e-9, 1000, 0.1, 0.9);
    check(near10(creal(z), 96453.57250) && near10(cimag(z), -193841.6520), "rho_drc");
    z = sigma_bulk(1e-6, 0.6, 1000, 1e4);
    check(near10(creal(z), 4.981071706e-6) && near10(cimag(z), 5.479475120e-6), "sigma_bulk");
    z = eps_dyre(1e-4, 1e-6, 6.283185307179586 * 1000);
    check(near10(creal(z), 548.8045115) && near10(cimag(z), -53.00236874), "eps_dyre");

    memset(&calc, 0, sizeof calc);
    calc.index = 1;
    calc.point_count = 1;
    calc.x_values = freq;
    calc.y_values = out;
    calc.parameters = params;
    check(fitfunc_calculate(&calc) == FITFUNC_OK, "fitfunc_calculate status");
    check(near10(out[0], 23.82749987) && near10(out[1], 191.3382338), "function 1 at 100 Hz");
    check(drc_drc_1hn1s_calculate(&calc) == FITFUNC_OK, "drc_drc_1hn1s_calculate status");
    check(near10(out[0], 23.77115072) && near10(out[1], 191.3382139), "function 0 at 100 Hz");

    if (failures == 0) printf("C consumer: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
