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
// (pi/2)*e finite; per point: y finite and positive.  exp(x + iY) is then
// exp's own kernel for a finite angle, exp_given_angle(x, cos Y, sin Y).
// cos Y and sin Y are never zero (no double but 0 is a zero of sin or cos),
// so no part of it is NaN, the overflowing and infinite x included, and
// z = 1 + u^(1 - alpha) is neither NaN nor zero: its Log is
// ln(hypot) + i atan2 as it stands.
//
// The rest of such an element goes straight: Log(z) * (beta + 0i) as mul
// forms it, its exponential as exp forms it for a finite argument, Smith's
// quotient.  It can part from the literal element only through a special
// value: a product or an exponential that is not finite, a quotient that
// recovers.  Each such case leaves a NaN in the straight result (an
// infinity times a zero cosine or sine, inf * 0 in the product, 0/0 or
// inf/inf in Smith's ratio), and a NaN once made reaches the result, so a
// result without a NaN is the literal element's; one with a NaN is redone
// by the literal element.
//
// NaNs: which of two NaN operands an operation passes on is the compiler's
// choice, so no value a plan keeps comes from an operation with two.  A NaN
// arises inline only from an invalid operation on numbers (the same default
// NaN however the code is compiled); a straight result that holds one is
// thrown away, and the quotients of the Dyre term hand it to div, so the
// NaNs that leave a plan are those of the out-of-line functions the literal
// elements call.
#pragma once

#include <cmath>
#include <limits>

#include "codegen.h"
#include "complex.h"
#include "constants.h"
#include "elements.h"

namespace zavo {

// (a + ib)/(c + id) for finite operands, by Smith's formula as div forms
// it; where div would try its recovery (both parts NaN, from an overflow or
// a zero divisor) it hands over to div itself.  With finite operands no
// step has a NaN operand, so the compiler's operand order changes no bit.
inline Complex quotient(Complex z, Complex w) {
    if (std::isfinite(z.re) && std::isfinite(z.im) && std::isfinite(w.re) && std::isfinite(w.im)) {
        const Complex q = smith_quotient(z.re, z.im, w.re, w.im);
        if (!(std::isnan(q.re) && std::isnan(q.im))) return q;
    }
    return div(z, w);
}

inline bool finite_positive(double v) { return v > 0.0 && v <= std::numeric_limits<double>::max(); }

// havriliak_negami(delta_eps, f, tau, alpha, beta) or
// distributed_rc(r, c, f, alpha, beta) for one call: numerator over
// (1 + u^(1 - alpha))^beta, the first power hoisted when its premises hold.
struct BroadenedPlan {
    bool impedance;      // distributed_rc, else havriliak_negami
    double numerator;    // delta_eps or R
    double tau_or_r, c;  // tau, or R and C
    double alpha, beta;
    bool off;             // a relaxation switched off (tau == 0)
    bool hoisted;         // the call's premises of the first power hold
    double e;             // 1 - alpha
    double cos_y, sin_y;  // of Y = (pi/2) * e, where hoisted

    static BroadenedPlan relaxation(double delta_eps, double tau, double alpha, double beta) {
        return make(false, delta_eps, tau, 1.0, alpha, beta, finite_positive(tau));
    }
    static BroadenedPlan impedance_of(double r, double c, double alpha, double beta) {
        return make(true, r, r, c, alpha, beta, finite_positive(r) && finite_positive(c));
    }

    // Im u at f, the product formed as the element forms it.
    double base(double f) const {
        return impedance ? impedance_base(f, tau_or_r, c).im : relaxation_base(f, tau_or_r).im;
    }

    Complex literal(double f) const {
        return impedance ? distributed_rc(numerator, c, f, alpha, beta)
                         : havriliak_negami(numerator, f, tau_or_r, alpha, beta);
    }

   private:
    static BroadenedPlan make(bool impedance, double numerator, double t, double c, double alpha,
                              double beta, bool base_positive) {
        BroadenedPlan p{};
        p.impedance = impedance;
        p.numerator = numerator;
        p.tau_or_r = t;
        p.c = c;
        p.alpha = alpha;
        p.beta = beta;
        // switched off: nothing else is computed, whatever the other arguments
        p.off = !impedance && relaxation_off(t);
        p.e = 1.0 - alpha;
        // atan2(y, +0) is pi/2 rounded to double for every y > 0
        const double y_arg = kHalfPi * p.e;
        p.hoisted = base_positive && std::isfinite(p.e) && p.e != 0.0 && std::isfinite(y_arg);
        if (p.hoisted) {
            p.cos_y = std::cos(y_arg);
            p.sin_y = std::sin(y_arg);
            // never zero for a non-zero double; said here rather than assumed
            p.hoisted = p.cos_y != 0.0 && p.sin_y != 0.0;
        }
        return p;
    }
};

// The elements of `plans` at one frequency f, into `out`.  The work goes
// stage by stage across the elements, so that the maths calls of different
// elements, which do not depend on each other, stand side by side and the
// processor overlaps them.  An element whose base y leaves the premises at
// this f, or whose straight result holds a NaN, is the literal element.
template <int N>
ZAVO_NO_SLP_VECTORIZE ZAVO_INLINE_INTO_LOOP void broadened_at(const BroadenedPlan (&plans)[N],
                                                              double f, Complex (&out)[N]) {
    bool straight[N];   // the element goes straight at this f
    double y[N];        // Im u
    double x[N];        // Re of Log(u) * (e + 0i), that is log(y) * e
    Complex z[N] = {};  // 1 + u^(1 - alpha) (zeroed for GCC's flow analysis)
    Complex log_z[N];   // Log z
    for (int i = 0; i < N; ++i) {
        const BroadenedPlan &p = plans[i];
        straight[i] = false;
        if (p.off) {
            out[i] = {0.0, 0.0};
            continue;
        }
        if (p.hoisted) {
            y[i] = p.base(f);
            straight[i] = finite_positive(y[i]);
        }
        if (!straight[i]) out[i] = p.literal(f);
    }
    // the first power: exp(log(y) e + iY)
    for (int i = 0; i < N; ++i)
        if (straight[i]) x[i] = std::log(y[i]) * plans[i].e;
    for (int i = 0; i < N; ++i) {
        if (!straight[i]) continue;
        const Complex w = exp_given_angle(x[i], plans[i].cos_y, plans[i].sin_y);
        z[i] = {1.0 + w.re, w.im};
    }
    // the second power: Log(z) = ln(hypot(a, b)) + i atan2(b, a), times
    // beta + 0i, its exponential; then the numerator over it
    for (int i = 0; i < N; ++i)
        if (straight[i])
            log_z[i] = {std::log(std::hypot(z[i].re, z[i].im)), std::atan2(z[i].im, z[i].re)};
    for (int i = 0; i < N; ++i) {
        if (!straight[i]) continue;
        const double beta = plans[i].beta;
        const Complex v = plain_product(log_z[i], {beta, 0.0});
        const double m = std::exp(v.re);
        const Complex power = {m * std::cos(v.im), m * std::sin(v.im)};
        out[i] = smith_quotient(plans[i].numerator, 0.0, power.re, power.im);
    }
    for (int i = 0; i < N; ++i)
        if (straight[i] && (std::isnan(out[i].re) || std::isnan(out[i].im)))
            out[i] = plans[i].literal(f);
}

// bulk_conductivity(sigma_dc, s, nu_c, f) for one call: the switch-off test
// and tan(s pi/2) depend on s and nu_c alone.
struct BulkConductivityPlan {
    double sigma_dc, s, nu_c;
    bool off;
    double t;  // tan(s pi/2)

    static BulkConductivityPlan make(double sigma_dc, double s, double nu_c) {
        BulkConductivityPlan p{};
        p.sigma_dc = sigma_dc;
        p.s = s;
        p.nu_c = nu_c;
        // universal response switched off: the plain DC conductivity
        p.off = universal_response_off(s, nu_c);
        if (!p.off) p.t = std::tan(s * kHalfPi);
        return p;
    }

    Complex at(double f) const {
        if (off) return {sigma_dc, 0.0};
        return universal_response(sigma_dc, std::pow(f / nu_c, s), t);
    }
};

// dyre(tau, sigma_dc, omega) for one call.  For a finite non-zero tau and a
// finite sigma_dc, at a finite omega with tau omega finite, it repeats the
// element's operations with the logarithm and the divisions inline: Log of
// 1 + (omega*0)*tau + i tau omega, a non-zero finite number, takes the path
// ln(hypot) + i atan2, and quotient hands every non-finite case to div.  An
// intermediate NaN there comes from div alone and meets only finite numbers.
struct DyrePlan {
    double tau, sigma_dc;
    bool off;        // tau == 0
    bool inline_ok;  // tau and sigma_dc finite

    static DyrePlan make(double tau, double sigma_dc) {
        DyrePlan p{};
        p.tau = tau;
        p.sigma_dc = sigma_dc;
        p.off = dyre_off(tau);
        p.inline_ok = std::isfinite(tau) && std::isfinite(sigma_dc);
        return p;
    }

    Complex at(double omega) const {
        // switched off
        if (off) return {0.0, 0.0};
        if (inline_ok && std::isfinite(omega)) {
            const Complex u = dyre_base(omega, tau);
            if (std::isfinite(u.im)) {
                const double a = 1.0 + u.re, b = u.im;
                const Complex l = {std::log(std::hypot(a, b)), std::atan2(b, a)};
                return dyre_tail(u, l, sigma_dc, omega, quotient);
            }
        }
        return dyre(tau, sigma_dc, omega);
    }
};

}  // namespace zavo
