// Least-squares fit of a function of the plug-in to a measured spectrum:
// eps' and eps'' jointly, by Ceres Solver's bounded Levenberg-Marquardt in
// an active-set loop (local_fit.h), derivatives by finite differences over
// whole-spectrum evaluations, their columns in parallel (difference_cost.h);
// several local fits from quasi-random starts (start_points.h), the best
// kept, and of the others only what the choice counts (start_tally.h); the
// statistics from an SVD of the Jacobian (covariance.h).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data_file.h"
#include "errors.h"
#include "parameters.h"
#include "plugin.h"
#include "weighting.h"

namespace zavo_host {

enum class Differences { forward, central };

// A robust loss rho(s) of the squared residual s, with scale a (Ceres's):
//   huber    s for s <= a^2, else 2 a sqrt(s) - a^2
//   soft_l1  2 a^2 (sqrt(1 + s / a^2) - 1)
//   cauchy   a^2 ln(1 + s / a^2)
enum class Loss { none, huber, soft_l1, cauchy };

// The local fits of a fit by default: one for up to three varied
// parameters, whose fits from a start near the data have shown one minimum;
// else up to 32, in waves of 4, 12 and 16 that end once the starts agree
// on the lowest chi2 (fit.cpp; the bundled N87 spectra take 4, the
// 14-parameter problem of bench/fit_peers.py all 32, and reaches its
// lowest chi2 from 60 of 60 seeded user starts, from 19 of 60 with one).
inline constexpr int kDefaultStarts = 32;
inline constexpr std::size_t kSingleStartUpTo = 3;
int default_starts(std::size_t varied);

struct FitOptions {
    Weighting weighting = Weighting::log;
    int max_iterations = 200;  // per local fit
    int starts = 0;   // local fits, the first from the start values; 0: default_starts(), in waves
    int threads = 0;  // threads of one fit; 0: one per core
    Differences differences = Differences::forward;
    Loss loss = Loss::none;
    double loss_scale = 1;
    // asked between the solver's iterations and before each local fit, on
    // the fit's threads; when it returns true the fit is abandoned
    // (FitInterrupted); empty: never
    std::function<bool()> stop;
    // Starts up to which the local fits kept while the starts run (the best
    // so far, the open ones) keep their residuals and Jacobians; with more,
    // each drops them as it ends and the best's are taken again at the end
    // (the same bits, one Jacobian's evaluations more), so that memory does
    // not grow with the starts.
    int starts_keeping_jacobians = kDefaultStarts;
};

// Thrown by fit_spectrum when FitOptions::stop asked it to end: there is
// no result.
struct FitInterrupted : std::exception {
    const char *what() const noexcept override { return "the fit was interrupted"; }
};

// How a parameter ended.
enum class ParameterStatus {
    fixed,         // not varied
    free,          // varied, inside its bounds
    at_lower,      // held at its lower bound (the gradient points below it)
    at_upper,      // held at its upper bound
    undetermined,  // varied, but the data do not determine it (no stderr)
};

// "fixed", "free", "at lower bound", "at upper bound", "undetermined".
const char *status_name(ParameterStatus status);

struct FitResult {
    std::string data;  // the data file
    bool converged = false;
    // the solver's last word, or why the fit did not converge
    std::string solver_message;
    double chi2 = 0;          // sum of squared residuals
    double reduced_chi2 = 0;  // chi2 / (2 points - varied)
    std::size_t points = 0;
    long evaluations = 0;  // calls of the plug-in's evaluation, all starts
    double seconds = 0;
    std::vector<double> values;  // every parameter, descriptor order
    // standard error of each; 0 if fixed, NaN where there is none (held at a
    // bound, undetermined, or the fit failed)
    std::vector<double> errors;
    std::vector<int> varied;  // positions of the varied parameters
    // correlation[i][j] among the varied parameters, in the order of
    // `varied`; NaN where either has no standard error; empty when there is
    // no Jacobian at the result (the model could not be evaluated)
    std::vector<std::vector<double>> correlation;

    // every parameter, descriptor order
    std::vector<ParameterStatus> status;
    std::vector<std::string> status_reason;  // for an undetermined parameter
    ParameterSetup setup;                    // the start values and bounds used
    double aic = 0;                          // N ln(chi2 / N) + 2 k, N = 2 points, k = varied
    double bic = 0;                          // N ln(chi2 / N) + k ln N
    int iterations = 0;                      // of the local fit kept
    long best_evaluations = 0;               // evaluations of the local fit kept
    int starts = 0;                          // local fits run
    int starts_converged = 0;                // of those, how many converged
    int starts_reached_best = 0;             // converged within a relative 1e-6 of the best chi2
    int best_start = 0;                      // which start the result comes from (0: the user's)
    Loss loss = Loss::none;
    double loss_scale = 1;
};

// Whether the spectrum can be fitted with these settings: varied starts
// within the bounds of their names (ParameterSetting::start_outside),
// enough points for the varied parameters and data the weighting can divide
// by or take the logarithm of.  The error names the file and the offending
// line.  `file_points`, when more than the spectrum's, are the points of the
// file the spectrum is the fit window (--fmin, --fmax) of.
std::optional<InputError> check_fittable(const Spectrum &spectrum, const ParameterSetup &setup,
                                         Weighting weighting, std::size_t file_points = 0);

// Fits `spectrum` from the start values of `setup` and from
// `options.starts` - 1 further starts around them, and returns the fit of
// lowest chi2.  Never throws for what the data, the start or the solver do:
// a start where the model cannot be compared with the data, a solver that
// stops short, a parameter that runs off (beyond 1e+-100, or not finite) are
// a result with `converged` false and the reason in `solver_message`.  The
// result is the same for every thread count.  Throws FitInterrupted once
// `options.stop` returns true.
FitResult fit_spectrum(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                       const ParameterSetup &setup, const FitOptions &options);

// The thread pools the first local fits of a fit with `options` and
// `varied` parameters lease (fit.cpp), made at once and given back when it
// is destroyed, so that a fit that follows finds their threads running: a
// caller that makes it before it reads its inputs has the threads started
// while it reads (a thread takes 0.1 to 0.7 ms to start on a loaded
// machine).  Nothing for a fit on one thread.
class PoolLease;
class FitThreadsAhead {
   public:
    FitThreadsAhead(const FitOptions &options, std::size_t varied);
    ~FitThreadsAhead();
    FitThreadsAhead(const FitThreadsAhead &) = delete;
    FitThreadsAhead &operator=(const FitThreadsAhead &) = delete;

   private:
    std::vector<std::unique_ptr<PoolLease>> leases_;
};

// `setup` with the start values replaced by a fit's results, for continuing
// a series.
ParameterSetup continue_from(const ParameterSetup &setup, const FitResult &result);

}  // namespace zavo_host
