// The package's own complex arithmetic.
//
// Every complex operation in the models goes through these five functions,
// because their special-value rules decide what switched-off and degenerate
// elements give: a zero base, an infinite intermediate, a NaN from inf*0.
// They are built only from IEEE double operations and the real functions
// hypot, log, atan2, exp, sin and cos; no library complex type and no
// compiler complex arithmetic takes part.  Both parts of every result are
// rounded to double before the next operation sees them.
#pragma once

#include <cmath>

#include "constants.h"

namespace zavo {

// Real part, then imaginary part; laid out and trivially copyable like a
// complex double.
struct Complex {
    double re;
    double im;
};

// (a + ib)(c + id) with recovery of infinities from NaN results.
Complex mul(Complex z, Complex w);
// The formula of mul's first step: ac - bd + i(ad + bc), no recovery.  Its
// result has NaN in both parts exactly where mul goes on to recover.  (mul
// writes the formula out: formed through this function, its products are
// paired differently and pass on other NaNs.)
inline Complex plain_product(Complex z, Complex w) {
    return {z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re};
}
// (a + ib)/(c + id) by Smith's method, with recovery of infinities and zeros.
Complex div(Complex z, Complex w);
// The first step of div: Smith's formula, no recovery.  Its result has NaN
// in both parts exactly where div goes on to recover.
inline Complex smith_quotient(double a, double b, double c, double d) {
    if (std::fabs(c) < std::fabs(d)) {
        const double r = c / d;
        const double den = c * r + d;
        return {(a * r + b) / den, (b * r - a) / den};
    }
    const double r = d / c;
    const double den = d * r + c;
    return {(b * r + a) / den, (b - a * r) / den};
}
// Principal logarithm ln|z| + i arg z, computed literally (no log1p near |z| = 1).
Complex log(Complex z);
// Complex exponential with the special values of a non-stop arithmetic.
Complex exp(Complex z);
// exp(a + ib) for a finite b whose cos b and sin b are given: the rules of
// exp for a finite a, and for an infinite a when b is non-zero.  a is never
// NaN here.  exp takes its finite-angle cases through this kernel; the
// evaluators call it with an angle whose sine and cosine they take once.
inline Complex exp_given_angle(double a, double cos_b, double sin_b) {
    if (std::isfinite(a)) {
        const double e = std::exp(a);
        // exp(a) overflowed: an infinity in the direction of (cos b, sin b)
        if (std::isinf(e))
            return {std::copysign(kInfinity, cos_b), std::copysign(kInfinity, sin_b)};
        return {e * cos_b, e * sin_b};
    }
    // a = +-inf with b != 0: inf or +0 in the direction of (cos b, sin b)
    const double m = a > 0.0 ? kInfinity : 0.0;
    return {std::copysign(m, cos_b), std::copysign(m, sin_b)};
}
// z^w = exp(Log(z) * w), Log(z) the left operand; no shortcut for any base
// or exponent.
Complex pow(Complex z, Complex w);

}  // namespace zavo
