// Smoothing a sampled curve: a local quadratic regression at every point,
// and the noise level of independent scatter in the samples (for
// log-values, no less than their rounding).
#pragma once

#include <vector>

namespace zavo_host {

// A local quadratic regression of y on x at one point: the smoothed value,
// the slope dy/dx there and the slope's standard error for independent
// noise of deviation `noise` in y.
struct LocalFit {
    double value = 0;
    double slope = 0;
    double slope_error = 0;
};

// At every x[i] (ascending), the quadratic fitted by least squares to the
// points within `half_width` of x[i], widened to at least two neighbours on
// each side (five points in all at the ends) where there are any.  A window
// of up to 1024 points is summed about x[i] itself; a wider one from running
// sums, so that the cost grows with the number of points, not with it times
// the window.
std::vector<LocalFit> local_quadratic(const std::vector<double> &x, const std::vector<double> &y,
                                      double half_width, double noise);

// The deviation of independent noise in y, from the median of the second
// differences: 1.4826 median|y[i+1] - 2 y[i] + y[i-1]| / sqrt(6).
double noise_from_second_differences(const std::vector<double> &y);

// The noise of a log-value (ln eps', ln sigma', the log of a ratio of two
// spectra) for local_quadratic: that of noise_from_second_differences, and
// no less than kLogRounding, a relative 1e-9 in the values.  Noise-free
// values (the model's, which 17 significant digits give back as the same
// doubles) lie off a smooth curve by their rounding alone, up to a few
// 1e-14 in the log, in runs; where eps' is flat the median of their second
// differences is 1e-16 or 0, and the slopes' standard errors fall a hundred
// times and more below what rounding makes of the slopes.  The floor is
// above that rounding, with local_quadratic's own (as a noise under 2.5e-10
// up to 1.5e4 points a half decade, eps' up to 1e15), and far below any
// measured scatter: six significant digits alone round by 5e-7 to 5e-6.
inline constexpr double kLogRounding = 1e-9;
double log_noise(const std::vector<double> &ln_y);

}  // namespace zavo_host
