// Evaluation and model-element entry points: they unpack the host's record
// or arguments and hand the numbers to the models.  Element results leave
// the package as the platform returns a complex double; only the two parts
// are stored, no complex arithmetic of the compiler's is used.

#include "circuit.h"
#include "elements.h"
#include "zavo.h"

namespace {

inline zavo_complex to_platform(zavo::Complex z) {
    zavo_complex out;
    __real__ out = z.re;
    __imag__ out = z.im;
    return out;
}

}  // namespace

extern "C" {

ZAVO_EXPORT int32_t ZAVO_CALL drc_drc_1hn1s_calculate(const FitCalculation *calc) {
    zavo::evaluate_circuit(calc->parameters, calc->point_count, calc->x_values, calc->y_values);
    return FITFUNC_OK;
}

ZAVO_EXPORT int32_t ZAVO_CALL drc_drc_1hn1s_dyre_calculate(const FitCalculation *calc) {
    zavo::evaluate_circuit_dyre(calc->parameters, calc->point_count, calc->x_values,
                                calc->y_values);
    return FITFUNC_OK;
}

ZAVO_EXPORT int32_t ZAVO_CALL fitfunc_calculate(const FitCalculation *calc) {
    switch (calc->index) {
        case 0: return drc_drc_1hn1s_calculate(calc);
        case 1: return drc_drc_1hn1s_dyre_calculate(calc);
        // unknown index: nothing else is read, no output is written
        default: return FITFUNC_NO_SUCH_FUNCTION;
    }
}

ZAVO_EXPORT zavo_complex ZAVO_CALL eps_havneg(double delta_eps, double f, double tau,
                                              double alpha, double beta) {
    return to_platform(zavo::havriliak_negami(delta_eps, f, tau, alpha, beta));
}

ZAVO_EXPORT zavo_complex ZAVO_CALL rho_drc(double r, double c, double f, double alpha,
                                           double beta) {
    return to_platform(zavo::distributed_rc(r, c, f, alpha, beta));
}

ZAVO_EXPORT zavo_complex ZAVO_CALL sigma_bulk(double sigma_dc, double s, double nu_c, double f) {
    return to_platform(zavo::bulk_conductivity(sigma_dc, s, nu_c, f));
}

ZAVO_EXPORT zavo_complex ZAVO_CALL eps_dyre(double tau, double sigma_dc, double omega) {
    return to_platform(zavo::dyre(tau, sigma_dc, omega));
}

}  // extern "C"
