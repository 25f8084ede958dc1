// Complex multiplication and division follow the rules of a non-stop IEEE
// arithmetic: when the straightforward formula gives NaN in both parts, the
// operands are inspected for infinities and the result recomputed so that
// an infinite operand yields an infinite (or, for division, zero) result.
// Division is Smith's method (R. L. Smith, CACM 5(8), 1962): scale by the
// larger of |c| and |d| to avoid needless overflow.

#include "complex.h"

#include <cmath>

#include "constants.h"

namespace zavo {
namespace {

// An infinite value becomes +-1, a finite one +-0, keeping the sign bit.
inline double box_infinity(double v) { return std::copysign(std::isinf(v) ? 1.0 : 0.0, v); }

// A NaN becomes a zero with the NaN's sign bit; other values pass.
inline double nan_to_zero(double v) { return std::isnan(v) ? std::copysign(0.0, v) : v; }

}  // namespace

Complex mul(Complex z, Complex w) {
    double a = z.re, b = z.im, c = w.re, d = w.im;
    const double ac = a * c, bd = b * d, ad = a * d, bc = b * c;
    double x = ac - bd;
    double y = ad + bc;
    if (std::isnan(x) && std::isnan(y)) {
        bool recalc = false;
        // an infinite left factor: box it, zero the NaNs of the right factor
        if (std::isinf(a) || std::isinf(b)) {
            a = box_infinity(a);
            b = box_infinity(b);
            c = nan_to_zero(c);
            d = nan_to_zero(d);
            recalc = true;
        }
        // an infinite right factor: box it, zero the NaNs of the left factor
        if (std::isinf(c) || std::isinf(d)) {
            c = box_infinity(c);
            d = box_infinity(d);
            a = nan_to_zero(a);
            b = nan_to_zero(b);
            recalc = true;
        }
        // finite factors whose partial products overflowed
        if (!recalc &&
            (std::isinf(ac) || std::isinf(bd) || std::isinf(ad) || std::isinf(bc))) {
            a = nan_to_zero(a);
            b = nan_to_zero(b);
            c = nan_to_zero(c);
            d = nan_to_zero(d);
            recalc = true;
        }
        // recover the infinity: x = inf * (ac - bd), y = inf * (ad + bc)
        if (recalc) {
            x = kInfinity * (a * c - b * d);
            y = kInfinity * (a * d + b * c);
        }
    }
    return {x, y};
}

Complex div(Complex z, Complex w) {
    double a = z.re, b = z.im, c = w.re, d = w.im;
    const Complex smith = smith_quotient(a, b, c, d);
    double x = smith.re, y = smith.im;
    if (std::isnan(x) && std::isnan(y)) {
        if (c == 0.0 && d == 0.0 && (!std::isnan(a) || !std::isnan(b))) {
            // non-NaN over zero: infinity with the sign of c, times each part
            x = std::copysign(kInfinity, c) * a;
            y = std::copysign(kInfinity, c) * b;
        } else if ((std::isinf(a) || std::isinf(b)) && std::isfinite(c) && std::isfinite(d)) {
            // infinite over finite: infinite
            a = box_infinity(a);
            b = box_infinity(b);
            x = kInfinity * (a * c + b * d);
            y = kInfinity * (b * c - a * d);
        } else if ((std::isinf(c) || std::isinf(d)) && std::isfinite(a) && std::isfinite(b)) {
            // finite over infinite: zero
            c = box_infinity(c);
            d = box_infinity(d);
            x = 0.0 * (a * c + b * d);
            y = 0.0 * (b * c - a * d);
        }
    }
    return {x, y};
}

Complex log(Complex z) {
    const double a = z.re, b = z.im;
    // Log(+-0 +- 0i) = -inf + i(0 or pi with the sign of b), without the real log
    if (a == 0.0 && b == 0.0) {
        return {-1.0 / std::fabs(a), std::copysign(std::signbit(a) ? kPi : 0.0, b)};
    }
    // a NaN part: +inf + i NaN when the other part is infinite, else NaN + i NaN
    if (std::isnan(a) || std::isnan(b)) {
        return {(std::isinf(a) || std::isinf(b)) ? kInfinity : kNaN, kNaN};
    }
    // hypot(+-0, y) == |y| and atan2(y, +-0) == +-pi/2 exactly
    return {std::log(std::hypot(a, b)), std::atan2(b, a)};
}

Complex exp(Complex z) {
    const double a = z.re, b = z.im;
    if (std::isfinite(b) && !std::isnan(a)) {
        // exp(+-inf + i0) = (inf or +0) + i0, the zero keeping its sign
        if (std::isinf(a) && b == 0.0) return {a > 0.0 ? kInfinity : 0.0, b};
        return exp_given_angle(a, std::cos(b), std::sin(b));
    }
    // exp(-inf + i(inf|NaN)) = +0 +- 0i
    if (a == -kInfinity) return {0.0, std::copysign(0.0, b)};
    // exp(+inf + i(inf|NaN)) = +inf + i NaN
    if (a == kInfinity) return {kInfinity, kNaN};
    // exp(NaN + i b) = NaN + i NaN, but NaN + i0 for a zero b;
    // exp(finite + i(inf|NaN)) = NaN + i NaN
    return {kNaN, b == 0.0 ? b : kNaN};
}

Complex pow(Complex z, Complex w) { return exp(mul(log(z), w)); }

}  // namespace zavo
