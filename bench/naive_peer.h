// The circuit as a scientist writes it by hand: the closed forms in
// std::complex, point by point, no care for special values.  It is the
// yardstick of the benchmarks, not a reference for the results.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>

namespace zavo_bench {

using cplx = std::complex<double>;

constexpr double kNaivePi = 3.141592653589793;
constexpr double kNaiveEps0 = 8.854187817e-14;

inline cplx naive_hn(double de, double w, double tau, double a, double b) {
    if (tau == 0) return 0.0;
    return de / std::pow(1.0 + std::pow(cplx(0, w * tau), 1 - a), b);
}

inline cplx naive_drc(double r, double c, double w, double a, double b) {
    return r / std::pow(1.0 + std::pow(cplx(0, w * r * c), 1 - a), b);
}

inline cplx naive_udr(double sdc, double s, double nuc, double f) {
    if (s == 0 || nuc == 0) return sdc;
    return sdc * (1.0 + std::pow(f / nuc, s) * cplx(1, std::tan(s * kNaivePi / 2)));
}

inline cplx naive_dyre(double tau, double sdc, double w) {
    if (tau == 0) return 0.0;
    const cplx iwt(0, w * tau);
    return (sdc * iwt / std::log(1.0 + iwt) - sdc) / (cplx(0, w) * kNaiveEps0);
}

template <bool WithDyre>
void naive_evaluate(const double *p, std::int32_t n, const double *freq, double *out) {
    for (std::int32_t k = 0; k < n; ++k) {
        const double f = freq[k], w = 2 * kNaivePi * f;
        cplx e = p[11] + naive_hn(p[12], w, p[15], p[13], p[14]) +
                 naive_hn(p[16], w, p[19], p[17], p[18]) + naive_hn(p[20], w, p[23], p[21], p[22]);
        if (WithDyre) e += naive_dyre(p[24], p[8], w);
        const cplx iwe0(0, w * kNaiveEps0);
        const cplx rho = 1.0 / (naive_udr(p[8], p[10], p[9], f) + iwe0 * e);
        const cplx t =
            rho + naive_drc(p[0], p[1], w, p[2], p[3]) + naive_drc(p[4], p[5], w, p[6], p[7]);
        const cplx eps = 1.0 / (iwe0 * t);
        out[2 * k] = eps.real();
        out[2 * k + 1] = -eps.imag();
    }
}

}  // namespace zavo_bench
