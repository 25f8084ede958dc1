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

namespace zavo {

// Real part, then imaginary part; laid out and trivially copyable like a
// complex double.
struct Complex {
    double re;
    double im;
};

// (a + ib)(c + id) with recovery of infinities from NaN results.
Complex mul(Complex z, Complex w);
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
// z^w = exp(Log(z) * w), Log(z) the left operand; no shortcut for any base
// or exponent.
Complex pow(Complex z, Complex w);

}  // namespace zavo
