/* Evaluates a fixed corpus through the built library and writes every
 * result as the bits of its two doubles, one case a line:
 *
 *   LABEL RE_BITS IM_BITS SCALE    (bits as 16 hex digits)
 *
 * SCALE is how far, in ulps of the result, a one-ulp difference in one of
 * the maths library's results can move this case: 1 where the evaluation
 * is well conditioned, more where the Dyre term cancels or a real power
 * is far from 1 (see dyre_scale and power_scale).
 * Built for each target, its dumps are compared by corpus_compare: the
 * same corpus, the same arithmetic, only the maths library differs.
 *
 * The corpus crosses realistic values with the special ones the models'
 * switch-off rules and the complex arithmetic's recovery steps turn on:
 * zeros of either sign, infinities, NaN, alpha = 1, beta = 0, negative
 * frequencies and ratios, and the extremes of the frequency range.
 *
 *   corpus_dump FILE */
#include <complex.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "reference.h"
#include "zavo.h"

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

static FILE *out;

static void put(const char *label, double re, double im, double scale) {
    uint64_t u[2];
    memcpy(&u[0], &re, sizeof re);
    memcpy(&u[1], &im, sizeof im);
    /* two 32-bit halves each: every C runtime prints those the same way */
    fprintf(out, "%s %08lx%08lx %08lx%08lx %.3g\n", label, (unsigned long)(u[0] >> 32),
            (unsigned long)(u[0] & 0xFFFFFFFFu), (unsigned long)(u[1] >> 32),
            (unsigned long)(u[1] & 0xFFFFFFFFu), scale);
}

static void put_complex(const char *label, double _Complex z, double scale) {
    put(label, creal(z), cimag(z), scale);
}

/* The Dyre term divides by Log(1 + i wt), whose real part ln(hypot(1, wt))
 * is about wt^2/2 but is taken from a double next to 1: one ulp of hypot's
 * result moves it, and the term, by 2/wt^2 ulps.  (Below wt = 2^-26 hypot
 * is exactly 1 everywhere and the term exactly 0.) */
static double dyre_scale(double wt) {
    const double scale = 2 / (wt * wt);
    /* capped to stay a finite number in print, 1 where wt is not finite */
    return scale > 1e300 ? 1e300 : scale > 1 ? scale : 1;
}

/* pow(x, y) formed as 2^(y log2 x), as x87 kernels do, turns the absolute
 * rounding error of y log2 x into the relative error of the result: ulps in
 * proportion to |y log2 x|. */
static double power_scale(double x, double y) {
    const double scale = fabs(y * log2(fabs(x)));
    return scale > 1e300 ? 1e300 : scale > 1 ? scale : 1;
}

/* Values each element argument takes; every element is evaluated on the
 * full cross product of its arguments' lists. */
static const double kStrength[] = {10, -3, -0.0, 1e300};
static const double kFrequency[] = {0, -50, 1e-300, 1e-3, 1, 1000, 1e9, 1e300, INFINITY};
static const double kTime[] = {0, 1e-9, 1e-3, 1, 1e12, INFINITY, NAN};
static const double kAlpha[] = {0, 0.2, 0.999, 1, 1.5};
static const double kBeta[] = {-0.5, 0, 0.8, 1};
static const double kResistance[] = {0, 1e6, -2};
static const double kCapacity[] = {0, 1e-9, 1e-12};
static const double kSigma[] = {1e-6, 0, -1e-8};
static const double kExponent[] = {0, 0.6, 1, -0.3, 2};
static const double kHopping[] = {0, 1e4, -1e4, 1e300};
static const double kOmega[] = {0, 1e-3, 6283.185307179586, 1e7, 1e15};

static void dump_elements(void) {
    char label[64];
    size_t a, b, c, d, e;
    unsigned n = 0;

    for (a = 0; a < COUNT(kStrength); ++a)
        for (b = 0; b < COUNT(kFrequency); ++b)
            for (c = 0; c < COUNT(kTime); ++c)
                for (d = 0; d < COUNT(kAlpha); ++d)
                    for (e = 0; e < COUNT(kBeta); ++e) {
                        snprintf(label, sizeof label, "eps_havneg/%u", n++);
                        put_complex(
                            label,
                            eps_havneg(kStrength[a], kFrequency[b], kTime[c], kAlpha[d], kBeta[e]),
                            1);
                    }
    n = 0;
    for (a = 0; a < COUNT(kResistance); ++a)
        for (b = 0; b < COUNT(kCapacity); ++b)
            for (c = 0; c < COUNT(kFrequency); ++c)
                for (d = 0; d < COUNT(kAlpha); ++d)
                    for (e = 0; e < COUNT(kBeta); ++e) {
                        snprintf(label, sizeof label, "rho_drc/%u", n++);
                        put_complex(label,
                                    rho_drc(kResistance[a], kCapacity[b], kFrequency[c], kAlpha[d],
                                            kBeta[e]),
                                    1);
                    }
    n = 0;
    for (a = 0; a < COUNT(kSigma); ++a)
        for (b = 0; b < COUNT(kExponent); ++b)
            for (c = 0; c < COUNT(kHopping); ++c)
                for (d = 0; d < COUNT(kFrequency); ++d) {
                    snprintf(label, sizeof label, "sigma_bulk/%u", n++);
                    put_complex(label,
                                sigma_bulk(kSigma[a], kExponent[b], kHopping[c], kFrequency[d]),
                                power_scale(kFrequency[d] / kHopping[c], kExponent[b]));
                }
    n = 0;
    for (a = 0; a < COUNT(kTime); ++a)
        for (b = 0; b < COUNT(kSigma); ++b)
            for (c = 0; c < COUNT(kOmega); ++c) {
                snprintf(label, sizeof label, "eps_dyre/%u", n++);
                put_complex(label, eps_dyre(kTime[a], kSigma[b], kOmega[c]),
                            dyre_scale(kOmega[c] * kTime[a]));
            }
}

/* Parameter vectors of both functions: the catalogue's defaults, the
 * reference sample, and variations of it that switch elements off or make
 * them degenerate. */
static void dump_functions(void) {
    /* position, value: applied to the sample one at a time, a row of them
     * per line */
    /* clang-format off */
    static const struct {
        int position;
        double value;
    } kVariations[] = {
        {-1, 0},                                /* the sample itself */
        {2, 1},      {2, 1.5},       {3, 0},    /* first DRC degenerate: alpha 1, alpha > 1, beta 0 */
        {1, 0},      {0, 0},                    /* first DRC without capacity, without resistance */
        {9, 0},      {10, 1},        {9, -1e4}, /* universal response off, s = 1, negative ratio */
        {15, 0},     {15, INFINITY}, {13, 1},   /* first relaxation off, infinitely slow, alpha 1 */
        {24, 1e-12}, {24, 1},        {8, 0},    /* Dyre term tiny and slow, no DC conductivity */
        {8, INFINITY},
    };
    /* clang-format on */
    static const double kFrequencies[] = {0,   -100, 1e-300, 1e-3,  0.1,      1,         100,
                                          1e5, 1e9,  1e15,   1e300, INFINITY, -INFINITY, NAN};
    double params[25], y[2 * COUNT(kFrequencies)];
    char label[64];
    FitCalculation calc;
    size_t v, k;
    uint32_t index;

    memset(&calc, 0, sizeof calc);
    calc.point_count = (int32_t)COUNT(kFrequencies);
    calc.x_values = kFrequencies;
    calc.y_values = y;
    calc.parameters = params;
    for (index = 0; index < 2; ++index) {
        calc.index = index;
        memcpy(params, kDefaults, sizeof params);
        fitfunc_calculate(&calc);
        for (k = 0; k < COUNT(kFrequencies); ++k) {
            snprintf(label, sizeof label, "function%u/defaults/%u", (unsigned)index, (unsigned)k);
            put(label, y[2 * k], y[2 * k + 1], 1);
        }
        for (v = 0; v < COUNT(kVariations); ++v) {
            memcpy(params, kReferenceParameters, sizeof params);
            if (kVariations[v].position >= 0)
                params[kVariations[v].position] = kVariations[v].value;
            fitfunc_calculate(&calc);
            for (k = 0; k < COUNT(kFrequencies); ++k) {
                snprintf(label, sizeof label, "function%u/sample%u/%u", (unsigned)index,
                         (unsigned)v, (unsigned)k);
                put(label, y[2 * k], y[2 * k + 1],
                    index == 1 ? dyre_scale(kFrequencies[k] * 6.283185307179586 * params[24]) : 1);
            }
        }
    }
}

int main(int argc, char **argv) {
#if defined(_WIN32) && defined(__i386__)
    /* evaluate as a 32-bit Windows host calls: its x87 control word is
     * 0x27F (53-bit precision), where a mingw program starts with 0x37F,
     * and the maths library's x87 kernels round to what it says */
    const unsigned short host_x87 = 0x27F;
    __asm__ volatile("fldcw %0" : : "m"(host_x87));
#endif
    if (argc != 2) {
        fprintf(stderr, "usage: corpus_dump FILE\n");
        return 2;
    }
    out = fopen(argv[1], "w");
    if (out == NULL) {
        perror(argv[1]);
        return 1;
    }
    dump_elements();
    dump_functions();
    return fclose(out) == 0 ? 0 : 1;
}
