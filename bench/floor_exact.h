// The floor of what the evaluators' bits need: per point exactly the maths
// calls of a bit-exact evaluation once per-call invariants are hoisted, and
// the arithmetic between them, with no special-value test and no fallback.
//
// Per HN or DRC element, with y = Im u > 0: one log and one exp for the first
// power (its angle (pi/2)(1 - alpha) and that angle's cosine and sine taken
// once per call), then hypot, log, atan2, exp and the cosine and sine of one
// angle for the second power, then Smith's quotient of the numerator by it.
// One pow for the universal response (its tangent once per call); the Dyre
// term's hypot, log and atan2 and its two quotients; the circuit's sums, the
// one multiplication, the three divisions and the output scaling.  The
// elements go stage by stage, so that independent maths calls overlap.
//
// Valid only where every element is switched on and no value is special
// (finite positive frequencies, times, resistances and capacities, alpha
// != 1): there it gives the library's outputs to the bit, which
// bench_eval checks on the vectors it times.
#pragma once

#include <cmath>
#include <cstdint>

namespace zavo_bench {

struct ExactPart {
    double re, im;
};

constexpr double kExactPi = 3.141592653589793;
constexpr double kExactTwoPi = 6.283185307179586;
constexpr double kExactHalfPi = 1.5707963267948966;
constexpr double kExactEps0 = 8.854187817e-14;

// (a + ib)/(c + id), Smith's formula alone.
inline ExactPart exact_quotient(double a, double b, double c, double d) {
    if (std::fabs(c) < std::fabs(d)) {
        const double r = c / d, den = c * r + d;
        return {(a * r + b) / den, (b * r - a) / den};
    }
    const double r = d / c, den = d * r + c;
    return {(b * r + a) / den, (b - a * r) / den};
}

// One HN or DRC element's per-call invariants.
struct ExactElement {
    double numerator;   // delta_eps or R
    double scale;       // tau, or R with `c` the capacity
    double c;           // C for a DRC element, 0 for an HN one
    double e, beta;     // exponents 1 - alpha and beta
    double cos1, sin1;  // cos and sin of (pi/2) e
};

inline ExactElement exact_element(double numerator, double scale, double c, double alpha,
                                  double beta) {
    const double e = 1.0 - alpha;
    return {numerator, scale, c, e, beta, std::cos(kExactHalfPi * e), std::sin(kExactHalfPi * e)};
}

template <bool WithDyre>
void floor_exact(const double *p, std::int32_t n, const double *freq, double *out) {
    const ExactElement el[5] = {exact_element(p[0], p[0], p[1], p[2], p[3]),
                                exact_element(p[4], p[4], p[5], p[6], p[7]),
                                exact_element(p[12], p[15], 0.0, p[13], p[14]),
                                exact_element(p[16], p[19], 0.0, p[17], p[18]),
                                exact_element(p[20], p[23], 0.0, p[21], p[22])};
    const double sigma_dc = p[8], nu_c = p[9], s = p[10], eps_inf = p[11];
    const double tan_s = std::tan(s * kExactHalfPi);
    const double tau_d = WithDyre ? p[24] : 0.0;
    for (std::int32_t k = 0; k < n; ++k) {
        const double f = freq[k];
        double y[5], x[5];
        ExactPart z[5], lz[5], v[5];
        // y = Im u, as each element multiplies
        for (int i = 0; i < 2; ++i) y[i] = ((f * kExactTwoPi) * el[i].scale) * el[i].c;
        for (int i = 2; i < 5; ++i) y[i] = (f * kExactTwoPi) * el[i].scale;
        // the first power, exp(log(y) e + i (pi/2) e)
        for (int i = 0; i < 5; ++i) x[i] = std::log(y[i]) * el[i].e;
        for (int i = 0; i < 5; ++i) {
            const double m = std::exp(x[i]);
            z[i] = {1.0 + m * el[i].cos1, m * el[i].sin1};
        }
        // the second power: Log z, times beta + 0i, its exponential
        for (int i = 0; i < 5; ++i)
            lz[i] = {std::log(std::hypot(z[i].re, z[i].im)), std::atan2(z[i].im, z[i].re)};
        for (int i = 0; i < 5; ++i) {
            const double px = lz[i].re * el[i].beta - lz[i].im * 0.0;
            const double py = lz[i].re * 0.0 + lz[i].im * el[i].beta;
            const double m = std::exp(px);
            v[i] = {m * std::cos(py), m * std::sin(py)};
        }
        ExactPart h[5];
        for (int i = 0; i < 5; ++i) h[i] = exact_quotient(el[i].numerator, 0.0, v[i].re, v[i].im);

        // the universal response
        const double xs = std::pow(f / nu_c, s);
        const ExactPart sigma = {sigma_dc * ((tan_s * 0.0) * xs + (xs + 1.0)),
                                 sigma_dc * (tan_s * xs)};
        // the sample permittivity, then the Dyre term
        ExactPart e = {((eps_inf + h[2].re) + h[3].re) + h[4].re, (h[2].im + h[3].im) + h[4].im};
        if (WithDyre) {
            const double omega = f * kExactTwoPi;
            const ExactPart u = {(omega * 0.0) * tau_d, tau_d * omega};
            const ExactPart l = {std::log(std::hypot(1.0 + u.re, u.im)),
                                 std::atan2(u.im, 1.0 + u.re)};
            const ExactPart q = exact_quotient(u.re, u.im, l.re, l.im);
            const ExactPart r = exact_quotient(sigma_dc * (q.re - 1.0), sigma_dc * q.im, 0.0, 1.0);
            e = {e.re + (r.re / omega) / kExactEps0, e.im + (r.im / omega) / kExactEps0};
        }
        // i omega eps0 E, plus the conductivity; the resistivity, the series
        // sum and the conductivity of the circuit over i
        const double dr = (f * 0.0) * kExactEps0, di = (f * kExactTwoPi) * kExactEps0;
        const ExactPart disp = {e.re * dr - e.im * di, e.re * di + e.im * dr};
        const ExactPart rho = exact_quotient(1.0, 0.0, disp.re + sigma.re, disp.im + sigma.im);
        const ExactPart t = {(rho.re + h[0].re) + h[1].re, (rho.im + h[0].im) + h[1].im};
        const ExactPart g = exact_quotient(1.0, 0.0, t.re, t.im);
        const ExactPart q = exact_quotient(g.re, g.im, 0.0, 1.0);
        out[2 * k] = q.re * 0.5 / kExactPi / f / kExactEps0;
        out[2 * k + 1] = -(q.im * 0.5 / kExactPi / f / kExactEps0);
    }
}

}  // namespace zavo_bench
