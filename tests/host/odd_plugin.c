/* A plug-in of another package, built once for each oddity of its
 * descriptor or its evaluation (ODD_<case> defined); without one it is a
 * plain, usable plug-in.  Its one function has two parameters, a and b:
 * eps' = a + b / (1 + f), eps'' = b f / (1 + f^2). */
#include "zavo.h"

static const char *names[] = {"a", "b"};
#if defined(ODD_SHARED_NAME)
static const char *odd_names[] = {"a", "a"};
#elif defined(ODD_ASCII_COLLISION)
/* "Δε" is Deltaeps in ASCII */
static const char *odd_names[] = {"\xCE\x94\xCE\xB5", "Deltaeps"};
#elif defined(ODD_NOT_UTF8)
static const char *odd_names[] = {"\xFF\xFE", "b"};
#endif
static const char *descriptions[] = {"offset", "step"};
static int32_t flags[] = {1, 1};
#if defined(ODD_LONG_DEFAULTS)
/* more digits than six */
static double defaults[] = {0.123456789, 8.854187817e-14};
#else
static double defaults[] = {1, 2};
#endif

ZAVO_EXPORT const char *ZAVO_CALL package_name(void) { return "odd"; }

ZAVO_EXPORT int32_t ZAVO_CALL functions_count(void) {
#if defined(ODD_NEGATIVE_FUNCTION_COUNT)
    return -5;
#else
    return 1;
#endif
}

ZAVO_EXPORT int32_t ZAVO_CALL fitfunc_get_info(FitFunctionInfo *info) {
    if (info->index != 0) return FITFUNC_NO_SUCH_FUNCTION;
    info->name = info->display_name = "step";
    info->description = "a step in eps' with its loss peak";
    info->category = "Dielectric";
    info->version = "1";
    info->x_dimension = 1;
    info->y_dimension = 2;
    info->parameter_count = 2;
    info->parameter_names = names;
    info->parameter_descriptions = descriptions;
    info->parameter_flags = flags;
    info->parameter_defaults = defaults;
#if defined(ODD_SHARED_NAME) || defined(ODD_ASCII_COLLISION) || defined(ODD_NOT_UTF8)
    info->parameter_names = odd_names;
#elif defined(ODD_NEGATIVE_PARAMETER_COUNT)
    info->parameter_count = -3;
#elif defined(ODD_NO_NAMES)
    info->parameter_names = 0;
#elif defined(ODD_NO_DEFAULTS)
    info->parameter_defaults = 0;
#elif defined(ODD_FUNCTION_NAME_NOT_UTF8)
    info->name = info->display_name = "step \xC3";
#endif
    return FITFUNC_OK;
}

ZAVO_EXPORT int32_t ZAVO_CALL fitfunc_calculate(const FitCalculation *calc) {
    if (calc->index != 0) return FITFUNC_NO_SUCH_FUNCTION;
#if defined(ODD_UNWRITTEN)
    /* eps'' of the last point is never written */
    for (int32_t k = 0; k < calc->point_count; ++k) {
        calc->y_values[2 * k] = 1;
        if (k + 1 < calc->point_count) calc->y_values[2 * k + 1] = 1;
    }
    return FITFUNC_OK;
#else
    const double a = calc->parameters[0], b = calc->parameters[1];
    for (int32_t k = 0; k < calc->point_count; ++k) {
        const double f = calc->x_values[k];
        calc->y_values[2 * k] = a + b / (1 + f);
        calc->y_values[2 * k + 1] = b * f / (1 + f * f);
    }
    return FITFUNC_OK;
#endif
}
