#include "smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "math_constants.h"

namespace zavo_host {
namespace {

double median(std::vector<double> v) {
    if (v.empty()) return kNaN;
    std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

}  // namespace

std::vector<LocalFit> local_quadratic(const std::vector<double> &x, const std::vector<double> &y,
                                      double half_width, double noise) {
    const std::size_t n = x.size();
    std::vector<LocalFit> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t lo = i, hi = i;
        while (lo > 0 && (x[i] - x[lo - 1] <= half_width || i - lo < 2)) --lo;
        while (hi + 1 < n && (x[hi + 1] - x[i] <= half_width || hi - i < 2)) ++hi;
        // five points at least, from whichever side has them
        while (hi - lo + 1 < 5 && (lo > 0 || hi + 1 < n)) {
            if (hi + 1 < n) ++hi;
            if (hi - lo + 1 < 5 && lo > 0) --lo;
        }
        double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
        for (std::size_t j = lo; j <= hi; ++j) {
            const double d = x[j] - x[i];
            double p = 1;
            for (int k = 0; k < 5; ++k) {
                if (k < 3) t[k] += y[j] * p;
                s[k] += p;
                p *= d;
            }
        }
        const std::size_t m = hi - lo + 1;
        if (m < 3) {  // too few points for a quadratic: a line, or the value
            out[i].value = y[i];
            if (m == 2) out[i].slope = (y[hi] - y[lo]) / (x[hi] - x[lo]);
            out[i].slope_error = kNaN;
            continue;
        }
        // normal equations [s0 s1 s2; s1 s2 s3; s2 s3 s4] c = t, by Cramer's rule
        const double a00 = s[0], a01 = s[1], a02 = s[2], a11 = s[2], a12 = s[3], a22 = s[4];
        const double c00 = a11 * a22 - a12 * a12, c01 = a02 * a12 - a01 * a22,
                     c02 = a01 * a12 - a02 * a11;
        const double c11 = a00 * a22 - a02 * a02, c12 = a01 * a02 - a00 * a12;
        const double det = a00 * c00 + a01 * c01 + a02 * c02;
        if (!(std::fabs(det) > 0)) {
            out[i].value = y[i];
            out[i].slope_error = kNaN;
            continue;
        }
        out[i].value = (c00 * t[0] + c01 * t[1] + c02 * t[2]) / det;
        out[i].slope = (c01 * t[0] + c11 * t[1] + c12 * t[2]) / det;
        out[i].slope_error = noise * std::sqrt(std::fabs(c11 / det));
    }
    return out;
}

double noise_from_second_differences(const std::vector<double> &y) {
    std::vector<double> d;
    for (std::size_t i = 1; i + 1 < y.size(); ++i)
        d.push_back(std::fabs(y[i + 1] - 2 * y[i] + y[i - 1]));
    if (d.empty()) return 0;
    return 1.4826 * median(d) / std::sqrt(6.0);
}

double log_noise(const std::vector<double> &ln_y) {
    return std::max(noise_from_second_differences(ln_y), kLogRounding);
}

}  // namespace zavo_host
