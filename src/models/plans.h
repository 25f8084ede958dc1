// Element plans: what an element needs at every point of one evaluation,
// worked out once per call from the parameters, so that the per-point work
// is only what varies with the frequency.  Every value a plan produces is
// the very double the literal element gives; where a premise of a shortcut
// fails, the plan hands the point to the literal element.
//
// The shortcut of the broadened forms (HN and DRC).  For finite positive f
// and finite positive tau (or R and C) the base u = (f*0)*tau + i(f*2pi)*tau
// is +0 + iy.  If y is finite and positive, Log(u) is exactly
//   log(hypot(+0, y)) + i atan2(y, +0) = log(y) + i pi/2,
// since hypot(+-0, y) == |y| and atan2(y, +0) == pi/2 for every y > 0.  The
// product Log(u)*(e + 0i) with e = 1 - alpha is then
//   x = log(y)*e - (pi/2)*0 = log(y)*e    (subtracting +0 changes no value,
//                                          not even the sign of a zero),
//   Y = log(y)*0 + (pi/2)*e = (pi/2)*e    (a signed zero added to a non-zero
//                                          finite value leaves it as it is),
// and no recovery triggers, x never being NaN.  Y, cos Y and sin Y are the
// same at every point of the call; one log and one exp remain per point.
// Premises per call: e finite and non-zero (alpha finite, alpha != 1) and
// (pi/2)*e finite; per point: y finite and positive.
//
// NaNs: the arithmetic a plan does inline never meets a NaN; everything that
// can (the second power, the divisions, the fallbacks) runs in the same
// out-of-line functions the literal elements call, so even the NaN passed on
// where two NaNs meet is the same.
#pragma once

#include <cmath>
#include <limits>

#include "complex.h"
#include "elements.h"

namespace zavo {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// exp(a + ib) for a finite non-zero b with cos b and sin b given, by the
// rules of exp restricted to that b; a is never NaN here.
inline Complex exp_given_angle(double a, double cos_b, double sin_b) {
    if (std::isfinite(a)) {
        const double e = std::exp(a);
        // exp(a) overflowed: an infinity in the direction of (cos b, sin b)
        if (std::isinf(e)) return {std::copysign(kInfinity, cos_b), std::copysign(kInfinity, sin_b)};
        return {e * cos_b, e * sin_b};
    }
    // a = +-inf with b != 0: inf or +0 in the direction of (cos b, sin b)
    const double m = a > 0.0 ? kInfinity : 0.0;
    return {std::copysign(m, cos_b), std::copysign(m, sin_b)};
}

// z^(beta + 0i) = exp(Log(z) * (beta + 0i)) for a finite beta, by the very
// operations of pow, log, mul and exp on the path they take for a finite
// non-zero z whose Log(z) * beta is finite.  Off that path (z zero or not
// finite, |z| or the product overflowing) it hands over to pow itself.  On
// it no value is NaN, so the order in which the compiler takes the
// operands of a sum or product changes no bit.
inline Complex real_power(Complex z, double beta) {
    const double a = z.re, b = z.im;
    if (std::isfinite(a) && std::isfinite(b) && !(a == 0.0 && b == 0.0)) {
        // Log(z) = ln(hypot(a, b)) + i atan2(b, a)
        const double lr = std::log(std::hypot(a, b)), li = std::atan2(b, a);
        // Log(z) * (beta + 0i), as mul forms it
        const double x = lr * beta - li * 0.0, y = lr * 0.0 + li * beta;
        if (std::isfinite(x) && std::isfinite(y)) {
            const double e = std::exp(x), c = std::cos(y), s = std::sin(y);
            // exp(x) overflowed: an infinity in the direction of (cos y, sin y)
            if (std::isinf(e)) return {std::copysign(kInfinity, c), std::copysign(kInfinity, s)};
            return {e * c, e * s};
        }
    }
    return pow(z, {beta, 0.0});
}

// (a + ib)/(c + id) for finite operands, by Smith's formula as div forms
// it; where div would try its recovery (both parts NaN, from an overflow or
// a zero divisor) it hands over to div itself.  With finite operands no
// step has a NaN operand, so the compiler's operand order changes no bit.
inline Complex quotient(Complex z, Complex w) {
    const double a = z.re, b = z.im, c = w.re, d = w.im;
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d)) {
        double x, y;
        if (std::fabs(c) < std::fabs(d)) {
            const double r = c / d;
            const double den = c * r + d;
            x = (a * r + b) / den;
            y = (b * r - a) / den;
        } else {
            const double r = d / c;
            const double den = d * r + c;
            x = (b * r + a) / den;
            y = (b - a * r) / den;
        }
        if (!(std::isnan(x) && std::isnan(y))) return {x, y};
    }
    return div(z, w);
}

inline bool finite_positive(double v) {
    return v > 0.0 && v <= std::numeric_limits<double>::max();
}

// (1 + u^(1 - alpha))^beta, the first power hoisted when its premises hold.
struct BroadenedPlan {
    double alpha, beta;
    bool hoisted;            // the call's premises hold
    bool beta_finite;        // the second power may take real_power
    double e;                // 1 - alpha
    double cos_y, sin_y;     // of Y = (pi/2) * e

    static BroadenedPlan make(double alpha, double beta, bool base_positive) {
        BroadenedPlan p{alpha, beta, false, std::isfinite(beta), 1.0 - alpha, 0.0, 0.0};
        // atan2(y, +0) is pi/2 rounded to double for every y > 0
        const double y_arg = kHalfPi * p.e;
        p.hoisted = base_positive && std::isfinite(p.e) && p.e != 0.0 && std::isfinite(y_arg);
        if (p.hoisted) {
            p.cos_y = std::cos(y_arg);
            p.sin_y = std::sin(y_arg);
        }
        return p;
    }

    // At u = +0 + iy, y finite and positive.
    Complex at(double y) const {
        const Complex w = exp_given_angle(std::log(y) * e, cos_y, sin_y);
        const Complex base = {1.0 + w.re, w.im};
        return beta_finite ? real_power(base, beta) : pow(base, {beta, 0.0});
    }
};

// havriliak_negami(delta_eps, f, tau, alpha, beta) for one call.
struct HavriliakNegamiPlan {
    double delta_eps, tau;
    BroadenedPlan power;

    static HavriliakNegamiPlan make(double delta_eps, double tau, double alpha, double beta) {
        return {delta_eps, tau, BroadenedPlan::make(alpha, beta, finite_positive(tau))};
    }

    // `f_ok`: f is finite and positive.
    Complex at(double f, bool f_ok) const {
        // switched off: nothing else is computed, whatever the other arguments
        if (tau == 0.0) return {0.0, 0.0};
        if (power.hoisted && f_ok) {
            const double y = (f * kTwoPi) * tau;
            if (finite_positive(y)) return quotient({delta_eps, 0.0}, power.at(y));
        }
        return havriliak_negami(delta_eps, f, tau, power.alpha, power.beta);
    }
};

// distributed_rc(r, c, f, alpha, beta) for one call.
struct DistributedRcPlan {
    double r, c;
    BroadenedPlan power;

    static DistributedRcPlan make(double r, double c, double alpha, double beta) {
        return {r, c, BroadenedPlan::make(alpha, beta, finite_positive(r) && finite_positive(c))};
    }

    // `f_ok`: f is finite and positive.
    Complex at(double f, bool f_ok) const {
        if (power.hoisted && f_ok) {
            const double y = ((f * kTwoPi) * r) * c;
            if (finite_positive(y)) return quotient({r, 0.0}, power.at(y));
        }
        return distributed_rc(r, c, f, power.alpha, power.beta);
    }
};

// bulk_conductivity(sigma_dc, s, nu_c, f) for one call: the switch-off test
// and tan(s pi/2) depend on s and nu_c alone.
struct BulkConductivityPlan {
    double sigma_dc, s, nu_c;
    bool off;
    double t;                // tan(s pi/2)

    static BulkConductivityPlan make(double sigma_dc, double s, double nu_c) {
        // universal response switched off: the plain DC conductivity
        const bool off = s == 0.0 || nu_c == 0.0;
        return {sigma_dc, s, nu_c, off, off ? 0.0 : std::tan(s * kHalfPi)};
    }

    Complex at(double f) const {
        if (off) return {sigma_dc, 0.0};
        return universal_response(sigma_dc, std::pow(f / nu_c, s), t);
    }
};

}  // namespace zavo
