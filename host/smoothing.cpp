#include "smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "math_constants.h"

namespace zavo_host {
namespace {

// Takes a copy because nth_element reorders it. For an even count the result is the upper middle
// value: 3 for {1, 2, 3, 4}.
double median(std::vector<double> v) {
    if (v.empty()) return kNaN;
    std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

// The sums of the normal equations over a window, in powers of d = x - o
// about an origin o: s[k] = sum d^k (k <= 4), t[k] = sum y d^k (k <= 2).
struct WindowSums {
    double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};

    void add(double d, double y) {
        double p = 1;
        for (int k = 0; k < 5; ++k) {
            if (k < 3) t[k] += y * p;
            s[k] += p;
            p *= d;
        }
    }
    void take_out(double d, double y) {
        double p = 1;
        for (int k = 0; k < 5; ++k) {
            if (k < 3) t[k] -= y * p;
            s[k] -= p;
            p *= d;
        }
    }

    // The same sums about o + delta: sum (d - delta)^k by the binomial
    // expansion.
    WindowSums moved(double delta) const {
        static constexpr double binomial[5][5] = {
            {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};
        double power[5] = {1, 0, 0, 0, 0};  // (-delta)^k
        for (int k = 1; k < 5; ++k) power[k] = power[k - 1] * -delta;
        WindowSums w;
        for (int k = 0; k < 5; ++k)
            for (int l = 0; l <= k; ++l) {
                w.s[k] += binomial[k][l] * power[k - l] * s[l];
                if (k < 3) w.t[k] += binomial[k][l] * power[k - l] * t[l];
            }
        return w;
    }
};

// A window of at most this many points is summed point by point about its
// own centre.  Wider ones (with the estimators' +-0.25 decade, more than
// about 2000 points a decade) are summed once about a nearby origin and then
// kept by adding the points that enter and taking out those that leave as
// the centre moves, so that their cost does not grow with the window; the
// regression is the same, its rounding not.
constexpr std::size_t kDirectWindow = 1024;

// The regression at x[i] from the sums about x[i] over points lo..hi.
LocalFit solve(const WindowSums &w, const std::vector<double> &x, const std::vector<double> &y,
               std::size_t i, std::size_t lo, std::size_t hi, double noise) {
    LocalFit out;
    const double *s = w.s, *t = w.t;
    const std::size_t m = hi - lo + 1;
    if (m < 3) {  // too few points for a quadratic: a line, or the value
        out.value = y[i];
        if (m == 2) out.slope = (y[hi] - y[lo]) / (x[hi] - x[lo]);
        out.slope_error = kNaN;
        return out;
    }
    // normal equations [s0 s1 s2; s1 s2 s3; s2 s3 s4] c = t, by Cramer's rule
    const double a00 = s[0], a01 = s[1], a02 = s[2], a11 = s[2], a12 = s[3], a22 = s[4];
    const double c00 = a11 * a22 - a12 * a12, c01 = a02 * a12 - a01 * a22,
                 c02 = a01 * a12 - a02 * a11;
    const double c11 = a00 * a22 - a02 * a02, c12 = a01 * a02 - a00 * a12;
    const double det = a00 * c00 + a01 * c01 + a02 * c02;
    if (!(std::fabs(det) > 0)) {
        out.value = y[i];
        out.slope_error = kNaN;
        return out;
    }
    out.value = (c00 * t[0] + c01 * t[1] + c02 * t[2]) / det;
    out.slope = (c01 * t[0] + c11 * t[1] + c12 * t[2]) / det;
    out.slope_error = noise * std::sqrt(std::fabs(c11 / det));
    return out;
}

}  // namespace

std::vector<LocalFit> local_quadratic(const std::vector<double> &x, const std::vector<double> &y,
                                      double half_width, double noise) {
    const std::size_t n = x.size();
    std::vector<LocalFit> out(n);
    // the points within half_width below and above x[i]: as x[i] rises
    // neither end of that run moves down
    std::size_t first = 0, last = 0;
    // the running sums of wide windows: about x[origin], over points
    // kept_lo..kept_hi, for `left` more centres before they are summed anew
    WindowSums running;
    std::size_t origin = 0, kept_lo = 0, kept_hi = 0, left = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (first < i && !(x[i] - x[first] <= half_width)) ++first;
        last = std::max(last, i);
        while (last + 1 < n && x[last + 1] - x[i] <= half_width) ++last;
        // at least two neighbours on each side where there are any
        std::size_t lo = std::min(first, i >= 2 ? i - 2 : 0);
        std::size_t hi = std::max(last, std::min(i + 2, n - 1));
        // five points at least, from whichever side has them
        while (hi - lo + 1 < 5 && (lo > 0 || hi + 1 < n)) {
            if (hi + 1 < n) ++hi;
            if (hi - lo + 1 < 5 && lo > 0) --lo;
        }
        const std::size_t m = hi - lo + 1;
        if (m <= kDirectWindow) {
            WindowSums w;
            for (std::size_t j = lo; j <= hi; ++j) w.add(x[j] - x[i], y[j]);
            out[i] = solve(w, x, y, i, lo, hi, noise);
            left = 0;
            continue;
        }
        if (left == 0) {
            // summed anew about this centre, and kept for the next eighth of
            // a window's centres, so that they lie near the origin
            running = WindowSums{};
            origin = i;
            kept_lo = lo;
            kept_hi = hi;
            for (std::size_t j = lo; j <= hi; ++j) running.add(x[j] - x[i], y[j]);
            left = m / 8;
        } else {
            const double o = x[origin];
            for (; kept_lo < lo; ++kept_lo) running.take_out(x[kept_lo] - o, y[kept_lo]);
            for (; kept_lo > lo; --kept_lo) running.add(x[kept_lo - 1] - o, y[kept_lo - 1]);
            for (; kept_hi < hi; ++kept_hi) running.add(x[kept_hi + 1] - o, y[kept_hi + 1]);
            for (; kept_hi > hi; --kept_hi) running.take_out(x[kept_hi] - o, y[kept_hi]);
        }
        --left;
        out[i] =
            solve(i == origin ? running : running.moved(x[i] - x[origin]), x, y, i, lo, hi, noise);
    }
    return out;
}

double noise_from_second_differences(const std::vector<double> &y) {
    std::vector<double> d;
    for (std::size_t i = 1; i + 1 < y.size(); ++i)
        d.push_back(std::fabs(y[i + 1] - 2 * y[i] + y[i - 1]));
    if (d.empty()) return 0;
    // The weights 1, -2, 1 give a variance of 6 times the noise's, hence sqrt(6); 1.4826 turns a
    // median absolute deviation into a Gaussian standard deviation. {0, 1, 0} gives 1.4826 * 2 /
    // 2.449 = 1.21.
    return 1.4826 * median(d) / std::sqrt(6.0);
}

double log_noise(const std::vector<double> &ln_y) {
    return std::max(noise_from_second_differences(ln_y), kLogRounding);
}

}  // namespace zavo_host
