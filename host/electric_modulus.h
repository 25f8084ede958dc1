// The electric modulus M* = 1 / eps* of eps* = eps' - i eps'':
// M' = eps' / |eps*|^2, M'' = eps'' / |eps*|^2.
#pragma once

#include <algorithm>
#include <cmath>

namespace zavo_host {

struct Modulus {
    double real, imag;
};

inline Modulus electric_modulus(double re, double im) {
    const double m2 = re * re + im * im;
    if (std::isnormal(m2)) return {re / m2, im / m2};
    // 1 / eps* with an infinite part (the other finite, infinite or NaN) = 0,
    // as C's complex division gives it, each part a zero of its own sign
    // (inf / inf would be NaN)
    if (std::isinf(re) || std::isinf(im)) return {std::copysign(0.0, re), std::copysign(0.0, im)};
    // |eps*|^2 overflowed or underflowed (|eps*| beyond about 1e+-154) though
    // |eps*| did not: the parts scaled by the larger first
    const double s = std::max(std::fabs(re), std::fabs(im));
    if (!(s > 0) || !std::isfinite(s)) return {re / m2, im / m2};
    const double a = re / s, b = im / s, d = s * (a * a + b * b);
    return {a / d, b / d};
}

}  // namespace zavo_host
