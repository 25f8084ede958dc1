// Smoothing a sampled curve: a local quadratic regression at every point,
// and the noise level of independent scatter in the samples.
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
// each side (five points in all at the ends) where there are any.
std::vector<LocalFit> local_quadratic(const std::vector<double> &x, const std::vector<double> &y,
                                      double half_width, double noise);

// The deviation of independent noise in y, from the median of the second
// differences: 1.4826 median|y[i+1] - 2 y[i] + y[i-1]| / sqrt(6).
double noise_from_second_differences(const std::vector<double> &y);

}  // namespace zavo_host
