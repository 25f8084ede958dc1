// What the Jacobian at a solution says: the covariance of the free
// parameters, which of them the data do not determine, and how far a
// Gauss-Newton step could still lower chi2 (the first-order test).
//
// The columns are scaled to unit length and decomposed by a singular-value
// decomposition (Eigen's JacobiSVD), which never fails on a rank-deficient
// matrix: a singular value below 1e-7 of the largest is a direction the
// data do not resolve, and a parameter with a component above 0.1 along
// one is undetermined, as is one whose standard error spans more than its
// range (a factor of 100 on a log scale).  The covariance of the others
// is that of the fit with the undetermined ones held where they are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "varied_space.h"

namespace zavo_host {

struct JacobianAnalysis {
    // per varied parameter, in q: the standard error, NaN where the
    // parameter is not free or is undetermined
    std::vector<double> sigma;
    std::vector<bool> undetermined;
    std::vector<std::string> why;  // for an undetermined parameter
    // correlations among the varied parameters; NaN where either has no
    // standard error
    std::vector<std::vector<double>> correlation;
    // chi2 a Gauss-Newton step over the free parameters would remove
    double predicted_decrease = 0;
};

// `jacobian` is column-major, residuals x space.size(); `free[k]` says
// whether varied parameter k may move (not held at a bound); `variance`
// scales the covariance (the reduced chi2).  `names` name the varied
// parameters.
JacobianAnalysis analyse_jacobian(const double *jacobian, const std::vector<double> &residuals,
                                  const VariedSpace &space, const std::vector<double> &q,
                                  const std::vector<bool> &free, double variance,
                                  const std::vector<std::string> &names);

}  // namespace zavo_host
