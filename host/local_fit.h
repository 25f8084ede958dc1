// One local fit from one start: Ceres's bounded Levenberg-Marquardt inside
// an active-set loop.  Ceres projects each step onto the box; where a
// parameter sits on a bound and its gradient points out, the projected step
// of a coupled problem is poor and the solver stalls.  So a solve ends once
// a parameter stands on a bound, which is then held there; after a solve
// that ended on its own the parameters on a bound whose gradient points out
// are held, those whose gradient points in are released, and the free ones
// are solved again, until the set settles and the first-order test holds: the residual
// vector orthogonal to every free column of the Jacobian within a cosine of
// 1e-3, and the Gauss-Newton step still open shorter than 0.05 standard
// errors.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "fit.h"
#include "residuals.h"
#include "varied_space.h"
#include "work_pool.h"

namespace zavo_host {

// Where a varied parameter ended: -1 held at its lower bound, +1 at its
// upper bound, 0 free.
using BoundSide = int;

struct LocalFit {
    bool evaluable = false;  // the model could be compared with the data at the start
    bool converged = false;
    std::string message;  // the solver's last word, or why not converged
    std::vector<double> q;
    std::vector<BoundSide> side;
    double chi2 = INFINITY;  // plain sum of squared residuals
    std::vector<double> residuals;
    std::vector<double> jacobian;  // at q, column-major, residuals x varied
    // the differences the Jacobian was taken with (a fit that stalled on
    // forward ones ends on central ones)
    Differences differences = Differences::forward;
    // the first-order test at q: the largest cosine between r and a free
    // column, and the Gauss-Newton step left, in standard errors
    double gradient_cosine = 0;
    double open_step = 0;
    long evaluations = 0;
    // Ceres's iterations over every solve of the active-set loop, each
    // solve's iteration 0 (its start) included as Ceres counts it; the
    // budget options.max_iterations is spent in the same count
    int iterations = 0;
    // options.stop asked the fit to end: nothing else in it holds
    bool aborted = false;
};

LocalFit fit_locally(const SpectrumResiduals &residuals, const VariedSpace &space,
                     const std::vector<double> &values, const std::vector<double> &q0,
                     const FitOptions &options, WorkPool *pool);

// The message of a local fit that spent its budget of `limit` iterations.
std::string iteration_limit_message(int limit);

}  // namespace zavo_host
