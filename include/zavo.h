/*
 * zavo: fit functions for dielectric spectroscopy, loaded by a host
 * curve-fitting application as a shared library.
 *
 * Call sequence of a host:
 *   1. package_name() and functions_count();
 *   2. for each index below the count, fitfunc_get_info() on a descriptor
 *      record whose `index` the host has set;
 *   3. for each trial parameter vector, fitfunc_calculate() on an evaluation
 *      record (index, point count, frequencies, output array, parameters);
 *   4. unload the library; nothing needs releasing.
 *
 * Every entry point is reentrant, keeps no state between calls and may be
 * called first, in any order, from any thread.  The host owns both records
 * and every array it passes; the package owns only its static catalogue,
 * which it never writes and which stays valid while the library is loaded.
 *
 * The record layout is the host's contract.  It is fixed for targets whose
 * pointers are 4 bytes wide (checked below); on targets with wider pointers
 * the members keep their order and the host must use this same declaration.
 *
 * Valid C99 and C++.
 */
#ifndef ZAVO_H
#define ZAVO_H

#include <stddef.h>
#include <stdint.h>

/* ZAVO_EXPORT marks an entry point; ZAVO_CALL is its calling convention,
 * the platform's default (cdecl on 32-bit x86). */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(ZAVO_BUILDING_LIBRARY)
#    define ZAVO_EXPORT __declspec(dllexport)
#  else
#    define ZAVO_EXPORT
#  endif
#  define ZAVO_CALL __cdecl
#elif defined(__GNUC__)
#  define ZAVO_EXPORT __attribute__((visibility("default")))
#  define ZAVO_CALL
#else
#  define ZAVO_EXPORT
#  define ZAVO_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes, returned as a 32-bit integer. */
#define FITFUNC_OK 0                  /* the request was served */
#define FITFUNC_NO_SUCH_FUNCTION 1024 /* index is neither 0 nor 1; nothing was read or written */

/*
 * Function descriptor.  Allocated, initialised and owned by the host.
 * The package reads `index` (fitfunc_get_info only) and writes the twelve
 * members marked [written]; it never touches the reserved members and keeps
 * no pointer to the record after the call.
 *
 * Every pointer the package writes points at static catalogue data that
 * stays valid while the library is loaded and must not be freed.  Strings
 * are NUL-terminated UTF-8 and read-only; the four parameter arrays hold
 * exactly `parameter_count` entries each and live in writable storage, but
 * the package never reads them back, so a host that changes them affects
 * only later descriptors.
 */
typedef struct FitFunctionInfo {
    uint8_t reserved_0[4];                  /* host-owned */
    uint32_t index;                         /* [read] function index, set by the host */
    const char *name;                       /* [written] short name */
    const char *display_name;               /* [written] the same pointer as `name` */
    const char *description;                /* [written] one-line description */
    const char *category;                   /* [written] "Dielectric" */
    uint8_t reserved_24[4];                 /* host-owned */
    int32_t x_dimension;                    /* [written] independent values per point: the frequency */
    int32_t y_dimension;                    /* [written] dependent values per point: eps', eps'' */
    int32_t parameter_count;                /* [written] length of the four arrays below */
    const char **parameter_names;           /* [written] short names, UTF-8 */
    const char **parameter_descriptions;    /* [written] one description per parameter */
    int32_t *parameter_flags;               /* [written] one flag per parameter, all 1 */
    double *parameter_defaults;             /* [written] default value of each parameter */
    uint8_t reserved_56[48];                /* host-owned */
    const char *version;                    /* [written] version of the function */
} FitFunctionInfo;

/*
 * Evaluation request.  Allocated, initialised and owned by the host, which
 * also owns the three arrays.  The package never writes the record itself,
 * only the array `y_values` points to, and keeps no pointer after the call.
 */
typedef struct FitCalculation {
    uint8_t reserved_0[4];     /* host-owned */
    uint32_t index;            /* [read] function index, by fitfunc_calculate only */
    uint8_t reserved_8[12];    /* host-owned */
    int32_t point_count;       /* [read] number of frequencies; must not be negative */
    uint8_t reserved_24[4];    /* host-owned */
    const double *x_values;    /* [read] point_count frequencies in Hz */
    uint8_t reserved_32[4];    /* host-owned */
    double *y_values;          /* [written] 2*point_count doubles: eps'_0, eps''_0, eps'_1, ...;
                                  must not overlap x_values */
    uint8_t reserved_40[4];    /* host-owned */
    const double *parameters;  /* [read] the parameter vector, in catalogue order */
} FitCalculation;

/* The documented 32-bit layout, proved by the compiler wherever pointers
 * are 4 bytes wide (a negative array size stops the build). */
#if UINTPTR_MAX == 0xFFFFFFFFu
#define ZAVO_LAYOUT_CHECK_(tag, cond) typedef char zavo_layout_##tag[(cond) ? 1 : -1]
ZAVO_LAYOUT_CHECK_(info_index, offsetof(FitFunctionInfo, index) == 4);
ZAVO_LAYOUT_CHECK_(info_name, offsetof(FitFunctionInfo, name) == 8);
ZAVO_LAYOUT_CHECK_(info_display_name, offsetof(FitFunctionInfo, display_name) == 12);
ZAVO_LAYOUT_CHECK_(info_description, offsetof(FitFunctionInfo, description) == 16);
ZAVO_LAYOUT_CHECK_(info_category, offsetof(FitFunctionInfo, category) == 20);
ZAVO_LAYOUT_CHECK_(info_x_dimension, offsetof(FitFunctionInfo, x_dimension) == 28);
ZAVO_LAYOUT_CHECK_(info_y_dimension, offsetof(FitFunctionInfo, y_dimension) == 32);
ZAVO_LAYOUT_CHECK_(info_parameter_count, offsetof(FitFunctionInfo, parameter_count) == 36);
ZAVO_LAYOUT_CHECK_(info_parameter_names, offsetof(FitFunctionInfo, parameter_names) == 40);
ZAVO_LAYOUT_CHECK_(info_parameter_descriptions, offsetof(FitFunctionInfo, parameter_descriptions) == 44);
ZAVO_LAYOUT_CHECK_(info_parameter_flags, offsetof(FitFunctionInfo, parameter_flags) == 48);
ZAVO_LAYOUT_CHECK_(info_parameter_defaults, offsetof(FitFunctionInfo, parameter_defaults) == 52);
ZAVO_LAYOUT_CHECK_(info_version, offsetof(FitFunctionInfo, version) == 104);
ZAVO_LAYOUT_CHECK_(info_size, sizeof(FitFunctionInfo) >= 108);
ZAVO_LAYOUT_CHECK_(calc_index, offsetof(FitCalculation, index) == 4);
ZAVO_LAYOUT_CHECK_(calc_point_count, offsetof(FitCalculation, point_count) == 20);
ZAVO_LAYOUT_CHECK_(calc_x_values, offsetof(FitCalculation, x_values) == 28);
ZAVO_LAYOUT_CHECK_(calc_y_values, offsetof(FitCalculation, y_values) == 36);
ZAVO_LAYOUT_CHECK_(calc_parameters, offsetof(FitCalculation, parameters) == 44);
ZAVO_LAYOUT_CHECK_(calc_size, sizeof(FitCalculation) >= 48);
#undef ZAVO_LAYOUT_CHECK_
#endif

/*
 * The complex value the model elements return, passed as the platform passes
 * a complex double: real part, then imaginary part.  Read it with creal() and
 * cimag() in C, __real__ and __imag__ under GNU C++.
 */
#if !defined(__cplusplus)
typedef double _Complex zavo_complex;
#elif defined(__GNUC__)
__extension__ typedef __complex__ double zavo_complex;
#else
typedef struct zavo_complex { double re, im; } zavo_complex;
#endif

/* Package identity and descriptors. */

/* The static string "zavo". */
ZAVO_EXPORT const char *ZAVO_CALL package_name(void);
/* The number of fit functions: 2. */
ZAVO_EXPORT int32_t ZAVO_CALL functions_count(void);
/* Fills the descriptor of function info->index (0 or 1) and returns
 * FITFUNC_OK; any other index returns FITFUNC_NO_SUCH_FUNCTION and leaves
 * the whole record untouched. */
ZAVO_EXPORT int32_t ZAVO_CALL fitfunc_get_info(FitFunctionInfo *info);
/* Fill the descriptor of function 0 or 1; `index` is neither read nor written. */
ZAVO_EXPORT void ZAVO_CALL drc_drc_1hn1s_get_info(FitFunctionInfo *info);
ZAVO_EXPORT void ZAVO_CALL drc_drc_1hn1s_dyre_get_info(FitFunctionInfo *info);

/* Evaluation.  Each point k gives y_values[2k] = eps' and y_values[2k+1] =
 * eps'' at frequency x_values[k]; numerical trouble shows only as infinities
 * or NaNs in the output. */

/* Evaluates function calc->index; any index other than 0 or 1 returns
 * FITFUNC_NO_SUCH_FUNCTION without reading anything else or writing output. */
ZAVO_EXPORT int32_t ZAVO_CALL fitfunc_calculate(const FitCalculation *calc);
/* Evaluate function 0 or 1; `index` is not read.  Always FITFUNC_OK. */
ZAVO_EXPORT int32_t ZAVO_CALL drc_drc_1hn1s_calculate(const FitCalculation *calc);
ZAVO_EXPORT int32_t ZAVO_CALL drc_drc_1hn1s_dyre_calculate(const FitCalculation *calc);

/* Model elements (units: Hz, s, 1/(Ohm cm)). */

/* Havriliak-Negami term: delta_eps / (1 + (i 2 pi f tau)^(1 - alpha))^beta. */
ZAVO_EXPORT zavo_complex ZAVO_CALL eps_havneg(double delta_eps, double f, double tau,
                                              double alpha, double beta);
/* Distributed RC impedance: R / (1 + (i 2 pi f R C)^(1 - alpha))^beta. */
ZAVO_EXPORT zavo_complex ZAVO_CALL rho_drc(double r, double c, double f, double alpha,
                                           double beta);
/* Bulk conductivity with universal response:
 * sigma_dc (1 + (f/nu_c)^s (1 + i tan(s pi/2))). */
ZAVO_EXPORT zavo_complex ZAVO_CALL sigma_bulk(double sigma_dc, double s, double nu_c,
                                              double f);
/* Dyre hopping term (sigma_D(omega) - sigma_dc) / (i omega eps0), with
 * sigma_D = sigma_dc i omega tau / ln(1 + i omega tau).  Takes omega, not f. */
ZAVO_EXPORT zavo_complex ZAVO_CALL eps_dyre(double tau, double sigma_dc, double omega);

#ifdef __cplusplus
}
#endif

#endif /* ZAVO_H */
