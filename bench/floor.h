// A floor for the evaluators: per point only the calls to the real maths
// functions that an evaluation makes, with arguments near the real ones and
// the fewest operations in between (no special values, no recovery, no
// divisions).  Literal = true makes the calls of the literal composition of
// the elements; false those left once per-call invariants are hoisted.
#pragma once

#include <cmath>
#include <cstdint>

namespace zavo_bench {

constexpr double kFloorTwoPi = 6.283185307179586;
constexpr double kFloorHalfPi = 1.5707963267948966;

struct Chain {
    double e, beta;     // exponents 1 - alpha and beta
    double cos1, sin1;  // cos and sin of (pi/2) e, for the hoisted variant
};

inline Chain make_chain(double alpha, double beta) {
    const double e = 1.0 - alpha;
    return {e, beta, std::cos(kFloorHalfPi * e), std::sin(kFloorHalfPi * e)};
}

// The calls of (1 + (i y)^e)^beta for y > 0: two powers through exp and Log.
// `zero` is the run-time +0 real part of i y, so no call is folded away.
template <bool Literal>
inline double floor_chain(double y, double zero, const Chain &c) {
    double wr, wi;
    if (Literal) {
        const double l = std::log(std::hypot(zero, y)), a = std::atan2(y, zero);
        const double m = std::exp(l * c.e), t = a * c.e;
        wr = m * std::cos(t);
        wi = m * std::sin(t);
    } else {
        const double m = std::exp(std::log(y) * c.e);
        wr = m * c.cos1;
        wi = m * c.sin1;
    }
    const double l = std::log(std::hypot(1.0 + wr, wi)), a = std::atan2(wi, 1.0 + wr);
    const double m = std::exp(l * c.beta), t = a * c.beta;
    return m * std::cos(t) + m * std::sin(t);
}

template <bool Literal, bool WithDyre>
void floor_evaluate(const double *p, std::int32_t n, const double *freq, double *out) {
    const Chain drc1 = make_chain(p[2], p[3]), drc2 = make_chain(p[6], p[7]);
    const Chain hn1 = make_chain(p[13], p[14]), hn2 = make_chain(p[17], p[18]),
                hn3 = make_chain(p[21], p[22]);
    const double tan_once = std::tan(p[10] * kFloorHalfPi);
    for (std::int32_t k = 0; k < n; ++k) {
        const double f = freq[k], w = f * kFloorTwoPi, zero = f * 0.0;
        double sum = floor_chain<Literal>(w * p[0] * p[1], zero, drc1) +
                     floor_chain<Literal>(w * p[4] * p[5], zero, drc2) +
                     floor_chain<Literal>(w * p[15], zero, hn1) +
                     floor_chain<Literal>(w * p[19], zero, hn2) +
                     floor_chain<Literal>(w * p[23], zero, hn3);
        const double t = Literal ? std::tan(p[10] * kFloorHalfPi) : tan_once;
        sum += std::pow(f / p[9], p[10]) * t;
        if (WithDyre) {
            const double u = p[24] * w;
            sum += std::log(std::hypot(1.0, u)) + std::atan2(u, 1.0);
        }
        out[2 * k] = sum;
        out[2 * k + 1] = w;
    }
}

}  // namespace zavo_bench
