#include "fit.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "covariance.h"
#include "local_fit.h"
#include "residuals.h"
#include "start_points.h"
#include "varied_space.h"
#include "work_pool.h"

namespace zavo_host {
namespace {

// A multi-start's first round: so many iterations each; then the rest of
// the budget to so many of those still descending.  (On the 14-parameter
// problem of bench/fit_peers.py, 16 starts, 20 seeded user starts: the full
// budget for every start reaches the lowest chi2 from 20 of 20 with 32700
// evaluations a fit; 40 then 3 from 20 with 10800; 25 then 4 from 20 with
// 9600; 30 then 3 from 19; 20 then 5 from 19; 20 then 3 from 18; 40 then 1
// from 17.  N87 25 C: 5130 evaluations with 40 then 3, 3880 with 25 then 4.)
constexpr int kScoutIterations = 25;
constexpr std::size_t kContinued = 4;

// The Jacobian's columns in parallel from so many points (bench_fit: 60
// points, one start, 1.3 ms on one thread, 2.1 ms on eight; N87, 201
// points: the whole process 27 ms on one, 21 ms on eight).
constexpr std::size_t kColumnsInParallelFrom = 100;

// Starts within this relative chi2 of the best reached it.
constexpr double kSameMinimum = 1e-6;

// Ceres logs through glog on stderr; the host reports outcomes itself.
void silence_solver_log() {
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
}

int thread_count(const FitOptions &options) {
    if (options.threads > 0) return options.threads;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// A value no fit should end at: not finite, or beyond 1e+-100 (on a log
// scale) or 1e100 in size.
bool ran_off(const VariedSpace &space, std::size_t k, double value) {
    if (!std::isfinite(value)) return true;
    if (space.log(k)) return value > 1e100 || value < 1e-100;
    return std::fabs(value) > 1e100;
}

std::string format_value(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Whether local fit `a` is a better result than `b`: converged first, then
// the lower chi2, then the earlier start.
bool better(const LocalFit &a, const LocalFit &b) {
    if (a.evaluable != b.evaluable) return a.evaluable;
    if (a.converged != b.converged) {
        // an unconverged fit wins only by a clear margin
        const LocalFit &c = a.converged ? a : b, &u = a.converged ? b : a;
        const bool unconverged_lower = u.chi2 < c.chi2 * (1 - kSameMinimum);
        return a.converged ? !unconverged_lower : unconverged_lower;
    }
    return a.chi2 < b.chi2;
}

}  // namespace

int default_starts(std::size_t varied) { return varied <= kSingleStartUpTo ? 1 : kDefaultStarts; }

const char *status_name(ParameterStatus status) {
    switch (status) {
        case ParameterStatus::fixed: return "fixed";
        case ParameterStatus::free: return "free";
        case ParameterStatus::at_lower: return "at lower bound";
        case ParameterStatus::at_upper: return "at upper bound";
        case ParameterStatus::undetermined: return "undetermined";
    }
    return "";
}

std::optional<InputError> check_fittable(const Spectrum &spectrum, const ParameterSetup &setup,
                                         Weighting weighting) {
    for (const ParameterSetting &s : setup)
        if (s.vary && s.start_outside) return s.start_outside;
    const std::size_t varied = varied_positions(setup).size();
    if (spectrum.size() < varied)
        return InputError{spectrum.file, 0, 0,
                          std::to_string(spectrum.size()) + " data points are fewer than the " +
                              std::to_string(varied) + " varied parameters"};
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        const double d[2] = {spectrum.eps_real[i], spectrum.eps_imag[i]};
        const char *const name[2] = {"eps'", "eps''"};
        for (int c = 0; c < 2; ++c) {
            const char *need = nullptr;
            if (weighting == Weighting::log && !(d[c] > 0))
                need = "the log weighting needs positive values";
            else if (weighting == Weighting::proportional && d[c] == 0)
                need = "the proportional weighting needs non-zero values";
            if (need != nullptr)
                return InputError{
                    spectrum.file, spectrum.line[i], 0,
                    std::string(name[c]) + " = " + std::to_string(d[c]) + ": " + need};
        }
        if (weighting == Weighting::modulus && d[0] == 0 && d[1] == 0)
            return InputError{spectrum.file, spectrum.line[i], 0,
                              "eps' and eps'' are both 0: the modulus weighting needs |eps*| > 0"};
    }
    return std::nullopt;
}

FitResult fit_spectrum(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                       const ParameterSetup &setup, const FitOptions &options) {
    const auto started = std::chrono::steady_clock::now();
    silence_solver_log();
    FitResult result;
    result.data = spectrum.file;
    result.points = spectrum.size();
    result.varied = varied_positions(setup);
    result.values = values_of(setup);
    result.errors.assign(setup.size(), 0.0);
    result.status.assign(setup.size(), ParameterStatus::fixed);
    result.status_reason.assign(setup.size(), "");
    result.setup = setup;
    result.loss = options.loss;
    result.loss_scale = options.loss_scale;
    const std::size_t p = result.varied.size();
    const std::size_t n = 2 * spectrum.size();

    const SpectrumResiduals residuals(plugin, function.index, spectrum, options.weighting);
    const VariedSpace space(setup);
    std::vector<std::string> names;
    for (int at : result.varied)
        names.push_back(function.parameters[static_cast<std::size_t>(at)].name);

    // the local fits: in parallel over the starts, or one with its
    // Jacobian's columns in parallel
    const int starts = p == 0 ? 1 : options.starts > 0 ? options.starts : default_starts(p);
    const int threads = thread_count(options);
    // a spectrum of few points evaluates faster than the workers wake
    const bool columns_in_parallel = spectrum.size() >= kColumnsInParallelFrom;
    const int work = starts > 1            ? starts
                     : columns_in_parallel ? static_cast<int>(std::max<std::size_t>(p, 1))
                                           : 1;
    // by default a thread per start up to twice the cores: 16 starts on 15
    // cores take one round of time slices, not two rounds of starts
    WorkPool pool(options.threads > 0 ? std::min(threads, work) : std::min(work, 2 * threads));
    std::vector<LocalFit> fits(static_cast<std::size_t>(starts));
    // a multi-start first gives every start a short budget, then the rest
    // of it to the few that were still descending, lowest chi2 first
    FitOptions first = options;
    if (starts > 1) first.max_iterations = std::min(options.max_iterations, kScoutIterations);
    // fewer starts than threads: the rest shared among their columns
    const int scout_share =
        columns_in_parallel ? std::max(1, std::min(threads / starts, static_cast<int>(p))) : 1;
    auto run = [&](std::size_t j) {
        if (starts == 1) {
            fits[j] = fit_locally(residuals, space, result.values, space.start(), first,
                                  columns_in_parallel ? &pool : nullptr);
            return;
        }
        WorkPool columns(scout_share);
        fits[j] =
            fit_locally(residuals, space, result.values, start_point(space, static_cast<int>(j)),
                        first, scout_share > 1 ? &columns : nullptr);
    };
    if (starts > 1) pool.run(fits.size(), run);
    else run(0);
    // a stop asked while the local fits ran abandons the whole fit, whatever
    // each of them made of it
    const auto abandoned = [&] {
        return (options.stop != nullptr && options.stop()) ||
               std::any_of(fits.begin(), fits.end(), [](const LocalFit &f) { return f.aborted; });
    };
    if (abandoned()) throw FitInterrupted();
    if (!fits[0].evaluable)
        throw HostError(spectrum.file + ": cannot fit from these start values: " + fits[0].message);
    if (starts > 1 && first.max_iterations < options.max_iterations) {
        std::vector<std::size_t> open;
        for (std::size_t j = 0; j < fits.size(); ++j)
            if (fits[j].evaluable && !fits[j].converged &&
                fits[j].iterations >= first.max_iterations)
                open.push_back(j);
        std::stable_sort(open.begin(), open.end(),
                         [&](std::size_t a, std::size_t b) { return fits[a].chi2 < fits[b].chi2; });
        open.resize(std::min(open.size(), kContinued));
        FitOptions rest = options;
        rest.max_iterations = options.max_iterations - first.max_iterations;
        // these few are the fit's critical path: the threads shared among
        // their Jacobians' columns
        const int share = columns_in_parallel && !open.empty()
                              ? std::max(1, std::min(threads / static_cast<int>(open.size()),
                                                     static_cast<int>(p)))
                              : 1;
        pool.run(open.size(), [&](std::size_t i) {
            LocalFit &f = fits[open[i]];
            WorkPool columns(share);
            LocalFit more = fit_locally(residuals, space, result.values, f.q, rest,
                                        share > 1 ? &columns : nullptr);
            more.evaluations += f.evaluations;
            more.iterations += f.iterations;
            f = std::move(more);
        });
        if (abandoned()) throw FitInterrupted();
    }

    std::size_t best = 0;
    for (std::size_t j = 1; j < fits.size(); ++j)
        if (better(fits[j], fits[best])) best = j;
    const LocalFit &kept = fits[best];
    result.starts = starts;
    result.best_start = static_cast<int>(best);
    for (const LocalFit &f : fits) {
        result.evaluations += f.evaluations;
        if (!f.converged) continue;
        ++result.starts_converged;
        if (f.chi2 <= kept.chi2 * (1 + kSameMinimum)) ++result.starts_reached_best;
    }
    result.best_evaluations = kept.evaluations;
    result.iterations = kept.iterations;
    result.converged = kept.converged;
    result.solver_message = kept.message;
    result.chi2 = kept.chi2;
    const double dof = static_cast<double>(n) - static_cast<double>(p);
    result.reduced_chi2 = dof > 0 ? result.chi2 / dof : NAN;
    const double big_n = static_cast<double>(n);
    result.aic = big_n * std::log(result.chi2 / big_n) + 2.0 * static_cast<double>(p);
    result.bic = big_n * std::log(result.chi2 / big_n) + std::log(big_n) * static_cast<double>(p);

    space.fill(kept.q.data(), result.values);
    std::string runaway;
    for (std::size_t k = 0; k < p; ++k) {
        const std::size_t at = static_cast<std::size_t>(result.varied[k]);
        result.status[at] = kept.side[k] < 0   ? ParameterStatus::at_lower
                            : kept.side[k] > 0 ? ParameterStatus::at_upper
                                               : ParameterStatus::free;
        result.errors[at] = NAN;
        if (ran_off(space, k, result.values[at]))
            runaway +=
                (runaway.empty() ? "" : ", ") + names[k] + " = " + format_value(result.values[at]);
    }
    if (!runaway.empty()) {
        result.converged = false;
        result.solver_message = "ran off: " + runaway;
    }

    // the statistics, from the Jacobian at the result
    if (p > 0 && kept.jacobian.size() == n * p) {
        std::vector<bool> free(p);
        for (std::size_t k = 0; k < p; ++k) free[k] = kept.side[k] == 0;
        const JacobianAnalysis a =
            analyse_jacobian(kept.jacobian, kept.residuals, space, kept.q, free,
                             std::isfinite(result.reduced_chi2) ? result.reduced_chi2 : 0, names);
        result.correlation = a.correlation;
        for (std::size_t k = 0; k < p; ++k) {
            const std::size_t at = static_cast<std::size_t>(result.varied[k]);
            if (a.undetermined[k]) {
                result.status[at] = ParameterStatus::undetermined;
                result.status_reason[at] = a.why[k];
            } else if (std::isfinite(a.sigma[k])) {
                // on a log scale the standard error of the value is value * sigma_q
                result.errors[at] =
                    a.sigma[k] * (space.log(k) ? std::fabs(result.values[at]) : 1.0);
            }
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

ParameterSetup continue_from(const ParameterSetup &setup, const FitResult &result) {
    ParameterSetup next = setup;
    for (int p : result.varied)
        next[static_cast<std::size_t>(p)].value = result.values[static_cast<std::size_t>(p)];
    return next;
}

}  // namespace zavo_host
