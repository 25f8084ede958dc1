#include "fit.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "covariance.h"
#include "difference_cost.h"
#include "local_fit.h"
#include "pool_lease.h"
#include "residuals.h"
#include "start_points.h"
#include "start_tally.h"
#include "text_format.h"
#include "varied_space.h"

namespace zavo_host {
namespace {

// A multi-start's first round: so many iterations each; then the rest of
// the budget to the few of those still descending, lowest chi2 first.  (On
// the 14-parameter problem of bench/fit_peers.py, 16 starts, 20 seeded user
// starts: the full budget for every start reaches the lowest chi2 from 20
// of 20 with 32700 evaluations a fit; 40 then 3 from 20 with 10800; 25 then
// 4 from 20 with 9600; 30 then 3 from 19; 20 then 5 from 19; 20 then 3 from
// 18; 40 then 1 from 17.  N87 25 C: 5130 evaluations with 40 then 3, 3880
// with 25 then 4.)
constexpr int kScoutIterations = 25;
constexpr std::size_t kContinued = 4;

// The default multi-start runs its starts in waves, each scouted and the
// lowest of its open starts continued, and ends after a wave once the
// starts agree: the best of them converged, reached by kAgreeing starts
// that converged within kQuickIterations, and none still descending below
// it.  A problem whose starts converge quickly to one minimum ends after
// the first wave (N87 at 25, 55 and 85 C: 4 starts, 800-1100 evaluations
// instead of 16 starts and 3800); one whose starts converge slowly, or to
// several minima, gets every wave.  The first wave continues only the open
// starts within a factor kNearLowest of its lowest chi2 (N87 55 C: a start
// at 0.3 against 0.0074 took 40 iterations more for nothing).  (The
// 14-parameter problem, 60 seeded user starts: waves of 4, 12 and 16 with
// 2, 4 and 8 continued reach the lowest chi2 from 60 of 60, 24000
// evaluations a fit; with 4 continued in the last 58; 16 starts in one
// wave, 4 continued, 52.)
struct Wave {
    int starts;
    std::size_t continued;
};
constexpr Wave kWaves[] = {{4, 2}, {12, 4}, {16, 8}};
constexpr int kAgreeing = 2;
constexpr int kQuickIterations = 2 * kScoutIterations;
constexpr double kNearLowest = 2;
// The starts of every wave.
template <class Waves>
constexpr std::size_t total_starts(const Waves &waves) {
    std::size_t total = 0;
    for (const Wave &w : waves) total += static_cast<std::size_t>(w.starts);
    return total;
}
static_assert(total_starts(kWaves) == kDefaultStarts);

// The Jacobian's columns in parallel from so many points (bench_fit: 60
// points, one start, 1.3 ms on one thread, 2.1 ms on eight; N87, 201
// points: the whole process 27 ms on one, 21 ms on eight).
constexpr std::size_t kColumnsInParallelFrom = 100;

// A wave's starts go to its threads so many at a time, and a start that was
// stopped ends the wave after its part: each later start would take the
// stop up anew, which for --starts 2147483647 ran on for minutes after a
// SIGTERM.  The threads wait for the last start of each part: 30 threads
// idle for half a start's time in 16384 starts.
constexpr std::size_t kStartsAtOnce = 16384;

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

// The waves of starts of a fit of `p` parameters: by default the waves
// until the starts agree (`adaptive`), with --starts N one wave of N.
std::vector<Wave> waves_of(const FitOptions &options, std::size_t p, bool &adaptive) {
    adaptive = p > 0 && options.starts <= 0 && default_starts(p) > 1;
    if (adaptive) return std::vector<Wave>(std::begin(kWaves), std::end(kWaves));
    return {{p == 0 ? 1 : std::max(options.starts, 1), kContinued}};
}

// The threads of a fit's local fits.
struct ThreadPlan {
    int threads = 1;     // the cores, or --threads
    bool given = false;  // --threads was given
    bool columns_in_parallel = false;
    int columns = 1;  // the varied parameters

    // The threads of `work` starts at once, or of one start's columns: by
    // default a thread per start up to twice the cores, so that 16 starts
    // on 15 cores take one round of time slices, not two rounds of starts.
    int for_starts(std::size_t work) const {
        const int w = static_cast<int>(std::max<std::size_t>(work, 1));
        return given ? std::min(threads, w) : std::min(w, 2 * threads);
    }
    // Fewer fits than threads: the rest shared among their columns.
    int share(std::size_t fits_at_once) const {
        if (!columns_in_parallel || fits_at_once == 0) return 1;
        return std::max(1, std::min(threads / static_cast<int>(fits_at_once), columns));
    }
};

ThreadPlan plan_threads(const FitOptions &options, std::size_t p, std::size_t points) {
    ThreadPlan plan;
    plan.threads = thread_count(options);
    plan.given = options.threads > 0;
    // a spectrum of few points evaluates faster than the workers wake
    plan.columns_in_parallel = points >= kColumnsInParallelFrom;
    plan.columns = static_cast<int>(p);
    return plan;
}

}  // namespace

FitThreadsAhead::FitThreadsAhead(const FitOptions &options, std::size_t varied) {
    // what the first wave of fit_spectrum leases, for a spectrum whose
    // columns go in parallel
    bool adaptive = false;
    const std::vector<Wave> waves = waves_of(options, varied, adaptive);
    const ThreadPlan plan = plan_threads(options, varied, kColumnsInParallelFrom);
    const std::size_t count = static_cast<std::size_t>(waves[0].starts);
    const auto lease = [&](int threads) {
        if (threads > 1) leases_.push_back(std::make_unique<PoolLease>(threads));
    };
    if (!(adaptive || count > 1)) {
        lease(plan.for_starts(varied));
        return;
    }
    lease(plan.for_starts(count));
    for (std::size_t i = 0; i < count; ++i) lease(plan.share(count));
    if (options.max_iterations > kScoutIterations) lease(plan.share(1));
}

FitThreadsAhead::~FitThreadsAhead() = default;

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
                                         Weighting weighting, std::size_t file_points) {
    if (std::optional<InputError> outside = start_outside_bounds(setup)) return outside;
    const std::size_t varied = varied_positions(setup).size();
    if (spectrum.size() < varied) {
        const std::size_t n = spectrum.size();
        const std::string are = n == 1 ? " is " : " are ";
        const std::string fewer = "fewer than the " + std::to_string(varied) + " varied parameters";
        if (file_points > n)
            return InputError{spectrum.file, 0, 0,
                              std::to_string(n) + " of its " + std::to_string(file_points) +
                                  " data points" + are + "in the fit window, " + fewer};
        return InputError{
            spectrum.file, 0, 0,
            std::to_string(n) + (n == 1 ? " data point" : " data points") + are + fewer};
    }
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
                    std::string(name[c]) + " = " + format_number("%g", d[c]) + ": " + need};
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
    // Jacobian's columns in parallel; each wave takes as many threads as it
    // has starts
    const ThreadPlan plan = plan_threads(options, p, spectrum.size());
    const bool columns_in_parallel = plan.columns_in_parallel;
    bool adaptive = false;
    const std::vector<Wave> waves = waves_of(options, p, adaptive);
    const bool multi = adaptive || waves[0].starts > 1;
    // a multi-start first gives every start a short budget, then the rest
    // of it to the few that were still descending, lowest chi2 first
    FitOptions first = options;
    if (multi) first.max_iterations = std::min(options.max_iterations, kScoutIterations);
    FitOptions rest = options;
    rest.max_iterations = options.max_iterations - first.max_iterations;
    const auto share_of = [&](std::size_t fits_at_once) { return plan.share(fits_at_once); };
    const auto threads_for = [&](std::size_t work) { return plan.for_starts(work); };
    // beyond so many starts each drops its residuals and Jacobian as it
    // ends, and the kept start's are taken again below
    const bool drop_jacobians =
        multi && total_starts(waves) >
                     static_cast<std::size_t>(std::max(0, options.starts_keeping_jacobians));
    // what is kept of the starts as they end (start_tally.h): a fit is open,
    // to be continued, when it was still descending as its scouting budget
    // ran out
    StartRules rules;
    rules.scout_iterations = first.max_iterations;
    rules.continuing = rest.max_iterations > 0;
    for (const Wave &w : waves) rules.continued += w.continued;
    rules.counting_quick = adaptive;
    rules.quick_iterations = kQuickIterations;
    rules.keep_jacobians = !drop_jacobians;
    StartTally tally(rules);
    // a stop asked while the local fits ran abandons the whole fit, whatever
    // each of them made of it
    const auto abandoned = [&] { return (options.stop && options.stop()) || tally.aborted(); };
    const auto agreed = [&] {
        const LocalFit &best = tally.best();
        if (!best.converged) return false;
        if (tally.lowest_open_chi2() < best.chi2 * (1 - kSameMinimum)) return false;
        return tally.reached(best.chi2, true) >= kAgreeing;
    };
    for (std::size_t w = 0; w < waves.size(); ++w) {
        const std::size_t from = tally.starts(), count = static_cast<std::size_t>(waves[w].starts);
        // a single start continued after the wave (N87 55 C: the one that
        // agrees with the start that converged) is the fit's critical path;
        // the pool it leases is made while the wave scouts, so that its
        // threads are up when it begins, and given back for it to take
        std::optional<PoolLease> ahead;
        if (!multi) {
            PoolLease columns(columns_in_parallel ? threads_for(p) : 1);
            tally.add(0, fit_locally(residuals, space, result.values, space.start(), first,
                                     columns_in_parallel ? columns.get() : nullptr));
        } else {
            const int share = share_of(count);
            if (rest.max_iterations > 0 && share_of(1) > 1) ahead.emplace(share_of(1));
            PoolLease starts(threads_for(count));
            for (std::size_t part = 0; part < count && !tally.aborted(); part += kStartsAtOnce) {
                const std::size_t at = from + part;
                starts->run(std::min(kStartsAtOnce, count - part), [&](std::size_t i) {
                    PoolLease columns(share);
                    tally.add(at + i, fit_locally(residuals, space, result.values,
                                                  start_point(space, static_cast<int>(at + i)),
                                                  first, share > 1 ? columns.get() : nullptr));
                });
            }
        }
        ahead.reset();
        if (abandoned()) throw FitInterrupted();
        if (!tally.first_evaluable())
            throw HostError(
                InputError{spectrum.file, 0, 0,
                           "cannot fit from these start values: " + tally.first_message()});
        if (adaptive && agreed()) break;

        // the lowest of the open fits
        std::vector<OpenStart> open = tally.open();
        open.resize(std::min(open.size(), waves[w].continued));
        if (adaptive && w == 0) {
            const double lowest = tally.lowest_chi2();
            open.erase(
                std::remove_if(open.begin(), open.end(),
                               [&](const OpenStart &o) { return o.chi2 > kNearLowest * lowest; }),
                open.end());
        }
        std::vector<std::size_t> more;
        for (const OpenStart &o : open) more.push_back(o.start);
        const std::vector<LocalFit> scouted = tally.take_open(more);
        // these few are the fit's critical path: the threads shared among
        // their Jacobians' columns
        const int share = share_of(more.size());
        PoolLease starts(threads_for(more.size()));
        starts->run(more.size(), [&](std::size_t i) {
            PoolLease columns(share);
            LocalFit further = fit_locally(residuals, space, result.values, scouted[i].q, rest,
                                           share > 1 ? columns.get() : nullptr);
            // the scouting and the rest of the budget are one fit, and the
            // limit it ran out of is the whole of --max-iterations
            if (further.message == iteration_limit_message(rest.max_iterations))
                further.message = iteration_limit_message(options.max_iterations);
            tally.add_continued(more[i], scouted[i], std::move(further));
        });
        if (abandoned()) throw FitInterrupted();
        if (adaptive && agreed()) break;
    }

    result.starts = static_cast<int>(tally.starts());
    result.best_start = static_cast<int>(tally.best_start());
    result.evaluations = tally.evaluations();
    result.starts_converged = tally.converged();
    LocalFit kept = tally.take_best();
    result.starts_reached_best = tally.reached(kept.chi2, false);
    if (drop_jacobians && kept.evaluable) {
        // the kept start's residuals and Jacobian at its end point, as its
        // fit took them there: the same columns, whichever the threads
        PoolLease columns(columns_in_parallel ? threads_for(p) : 1);
        DifferenceCost again(residuals, space, result.values, kept.differences,
                             columns_in_parallel ? columns.get() : nullptr);
        kept.residuals.assign(n, 0.0);
        kept.jacobian.assign(n * p, 0.0);
        again.evaluate_at(kept.q.data(), kept.residuals.data(), kept.jacobian.data());
        result.evaluations += again.evaluations();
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
    // on a log scale exp(q) of a q on its bound can round beyond the bound
    // itself (exp(log(100)) is 100.00000000000004): the value reported, and
    // a refit's start, is the bound
    for (std::size_t k = 0; k < p; ++k)
        if (space.log(k)) {
            const std::size_t at = static_cast<std::size_t>(space.position(k));
            result.values[at] = std::clamp(result.values[at], setup[at].min, setup[at].max);
        }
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
            analyse_jacobian(kept.jacobian.data(), kept.residuals, space, kept.q, free,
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
