#include "auto_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>

#include "errors.h"
#include "math_constants.h"
#include "pool_lease.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

// Fits candidates `which` (`jobs` at once), each from its start, with at
// most `iterations` iterations; failures are recorded per candidate.  A fit
// abandoned at `options.stop` abandons them all: FitInterrupted once every
// one has ended.
void fit_candidates(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                    FitOptions options, int iterations, int jobs, std::vector<AutoCandidate> &cs,
                    const std::vector<std::size_t> &which,
                    std::vector<std::exception_ptr> &failures) {
    options.max_iterations = iterations;
    // one local fit on one thread each: the candidates are the starts, and
    // they run side by side
    options.starts = 1;
    options.threads = 1;
    std::atomic<bool> interrupted{false};
    PoolLease pool(static_cast<int>(std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(jobs, 1)), 1, std::max<std::size_t>(which.size(), 1))));
    pool->run(which.size(), [&](std::size_t k) {
        AutoCandidate &c = cs[which[k]];
        try {
            // a candidate needs fewer parameters than residuals
            const std::size_t varied = varied_positions(c.start).size();
            if (varied >= 2 * spectrum.size())
                throw HostError(
                    InputError{spectrum.file, 0, 0,
                               std::to_string(spectrum.size()) +
                                   (spectrum.size() == 1 ? " point is" : " points are") +
                                   " too few for any candidate model (" + std::to_string(varied) +
                                   " varied parameters)"});
            c.fit = fit_spectrum(plugin, function, spectrum, c.start, options);
            assess_candidate(plugin, function, spectrum, options.weighting, c);
        } catch (const FitInterrupted &) {
            interrupted = true;
        } catch (...) {
            failures[which[k]] = std::current_exception();
        }
    });
    if (interrupted) throw FitInterrupted();
}

// Sets the start of a varied parameter at `pos` to `value` within its
// bounds; a fixed one, or one the function lacks (pos < 0), stays.
void put_inside(ParameterSetup &setup, int pos, double value) {
    if (pos < 0 || !setup[static_cast<std::size_t>(pos)].vary) return;
    ParameterSetting &s = setup[static_cast<std::size_t>(pos)];
    s.value = std::clamp(value, s.min, s.max);
}

// The candidate the rule chooses among those fitted without failure, by
// its index in `cs`; none if every one failed.
std::optional<std::size_t> chosen_of_fitted(const std::vector<AutoCandidate> &cs,
                                            const std::vector<std::exception_ptr> &failures) {
    std::vector<std::size_t> ok;
    std::vector<AutoCandidate> pool;
    for (std::size_t i = 0; i < cs.size(); ++i)
        if (!failures[i]) {
            ok.push_back(i);
            pool.push_back(cs[i]);
        }
    if (ok.empty()) return std::nullopt;
    return ok[choose_candidate(pool)];
}

// The candidates of one spectrum's model choice as they are fitted, stage
// by stage: each stage adds candidates and fits them (`jobs` at once),
// recording a failure per candidate.
struct CandidateSearch {
    const Plugin &plugin;
    const FunctionInfo &function;
    const Spectrum &spectrum;
    const ParameterOverrides *overrides;
    const FitOptions &options;
    int jobs;
    const SpectrumEstimates &estimates;
    std::vector<AutoCandidate> &cs;
    std::vector<std::exception_ptr> failures;
    const ElementPositions at;

    CandidateSearch(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                    const ParameterOverrides *overrides, const FitOptions &options, int jobs,
                    const SpectrumEstimates &estimates, std::vector<AutoCandidate> &cs)
        : plugin(plugin),
          function(function),
          spectrum(spectrum),
          overrides(overrides),
          options(options),
          jobs(jobs),
          estimates(estimates),
          cs(cs),
          at(function) {}

    // Adds `c` to the candidates, not yet fitted; its index.
    std::size_t add(const AutoCandidate &c) {
        cs.push_back(c);
        failures.emplace_back();
        return cs.size() - 1;
    }

    // Fits candidates `which`, each from its start, with at most
    // `iterations` iterations.
    void fit(const std::vector<std::size_t> &which, int iterations) {
        fit_candidates(plugin, function, spectrum, options, iterations, jobs, cs, which, failures);
    }

    // A series continued: the previous spectrum's model from its values.
    void from_previous(const AutoCandidate &previous) {
        AutoCandidate c;
        c.elements = previous.elements;
        c.previous = true;
        c.start = continue_from(previous.start, previous.fit);
        add(c);
    }

    // The candidate models the estimates and the parameter file allow, each
    // from the estimates and, with two or more HN terms, split.
    void from_estimates() {
        std::vector<ModelElements> models;
        for (const ModelElements &m : candidate_models(function, estimates))
            if (allowed_by(function, overrides, m)) models.push_back(m);
        if (models.empty()) models.push_back(least_allowed(function, overrides));
        for (const ModelElements &m : models)
            for (bool split : {false, true}) {
                if (split && m.hn < 2) continue;
                AutoCandidate c;
                c.elements = m;
                c.split = split;
                c.start = start_from_estimates(function, spectrum, estimates, m, overrides, split);
                add(c);
            }
    }

    // Every candidate a short way, then the most promising start of each of
    // the best element sets to the end, from where it stopped.
    void fit_finalists() {
        std::vector<std::size_t> all(cs.size());
        for (std::size_t i = 0; i < cs.size(); ++i) all[i] = i;
        const int first_iterations = std::min(options.max_iterations, kFirstIterations);
        fit(all, first_iterations);
        // the finalists: by BIC, the sound ones first, then the best of the rest
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < cs.size(); ++i)
            if (!failures[i]) order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return cs[a].bic < cs[b].bic; });
        std::vector<std::size_t> go_on;
        auto take = [&](bool sound_only, std::size_t limit) {
            for (std::size_t i : order) {
                const bool sound = !cs[i].undetermined && !cs[i].switched_off;
                if (sound_only && !sound) continue;
                bool seen = false;
                for (std::size_t j : go_on)
                    seen = seen || same_elements(cs[i].elements, cs[j].elements);
                if (!seen && go_on.size() < limit) go_on.push_back(i);
            }
        };
        take(true, kFinalists - 1);
        take(false, kFinalists);
        for (std::size_t i : order)
            if (std::find(go_on.begin(), go_on.end(), i) == go_on.end() && !cs[i].fit.converged)
                cs[i].abandoned = true;
        std::vector<std::size_t> unfinished;
        for (std::size_t i : go_on)
            if (!cs[i].fit.converged && options.max_iterations > first_iterations) {
                const ParameterSetup start = cs[i].start;
                const long evaluations = cs[i].fit.evaluations;
                const long best_evaluations = cs[i].fit.best_evaluations;
                const int iterations = cs[i].fit.iterations;
                const double seconds = cs[i].fit.seconds;
                cs[i].start = continue_from(start, cs[i].fit);
                unfinished.push_back(i);
                // the candidate keeps its own start; the second leg's cost and
                // iterations are added
                cs[i].first_leg_evaluations = evaluations;
                cs[i].first_leg_best_evaluations = best_evaluations;
                cs[i].first_leg_iterations = iterations;
                cs[i].first_leg_seconds = seconds;
                cs[i].original_start = start;
            }
        fit(unfinished, options.max_iterations - first_iterations);
        for (std::size_t i : unfinished) {
            cs[i].fit.evaluations += cs[i].first_leg_evaluations;
            // one start each leg: the local fit kept is the two legs together
            cs[i].fit.best_evaluations += cs[i].first_leg_best_evaluations;
            cs[i].fit.iterations += cs[i].first_leg_iterations;
            cs[i].fit.seconds += cs[i].first_leg_seconds;
            cs[i].start = cs[i].original_start;
            // the result records where the candidate started, as its report does
            cs[i].fit.setup = cs[i].original_start;
        }
    }

    // The frequency of DRC element k's equivalent Debye step (tau = rho R
    // C/(R + rho), rho = 1/sigma_dc) and its strength as an HN term (delta
    // eps = C/eps0 (R/(R + rho))^2).
    double drc_step_frequency(const AutoCandidate &c, int k, double &delta_eps) const {
        const double R = c.fit.values[static_cast<std::size_t>(at.R[k])];
        const double C = c.fit.values[static_cast<std::size_t>(at.C[k])];
        const double rho = 1 / c.fit.values[static_cast<std::size_t>(at.sigma_dc)];
        delta_eps = C / kEpsilon0 * std::pow(R / (R + rho), 2);
        return (R + rho) / (2 * kPi * rho * R * C);
    }
    // A DRC element standing in for a relaxation inside the window (where
    // the estimates saw no electrode step): a DRC element whose equivalent
    // Debye step lies half a decade or more above the window's low end is
    // passed over, and the same model with that element as an HN term is
    // fitted from its values.
    void swap_drc_in_window() {
        std::vector<std::size_t> swapped;
        const std::size_t n = cs.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (failures[i] || cs[i].elements.drc == 0) continue;
            for (int k = 0; k < cs[i].elements.drc; ++k) {
                double de = 0;
                if (drc_step_frequency(cs[i], k, de) > estimates.f_min * std::sqrt(10.0))
                    cs[i].drc_in_window = true;
            }
            const int k = cs[i].elements.drc - 1;
            double de = 0;
            const double f_step = drc_step_frequency(cs[i], k, de);
            if (!cs[i].drc_in_window || cs[i].abandoned || cs[i].elements.hn >= 3 ||
                f_step <= estimates.f_min * std::sqrt(10.0))
                continue;
            AutoCandidate c;
            c.elements = cs[i].elements;
            c.elements.drc -= 1;
            c.elements.hn += 1;
            if (!allowed_by(function, overrides, c.elements)) continue;
            c.swapped = true;
            c.start = start_from_estimates(function, spectrum, estimates, c.elements, overrides);
            for (int p : cs[i].fit.varied)
                put_inside(c.start, p, cs[i].fit.values[static_cast<std::size_t>(p)]);
            const int h = cs[i].elements.hn;
            put_inside(c.start, at.delta_eps[h], de);
            put_inside(c.start, at.tau_hn[h], 1 / (2 * kPi * f_step));
            put_inside(c.start, at.alpha_hn[h],
                       cs[i].fit.values[static_cast<std::size_t>(at.alpha_drc[k])]);
            put_inside(c.start, at.beta_hn[h],
                       cs[i].fit.values[static_cast<std::size_t>(at.beta_drc[k])]);
            swapped.push_back(add(c));
        }
        fit(swapped, options.max_iterations);
    }

    // A shape exponent held at its bound (alpha = 0, beta = 1) by the first
    // steps can keep a fit from a better minimum: the finalists whose alpha
    // or beta ended on a bound are fitted again from their values with those
    // moved inside (alpha 0.15, beta 0.8).
    void release_shapes() {
        std::vector<std::size_t> again;
        const std::size_t n = cs.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (failures[i] || cs[i].abandoned || cs[i].added || cs[i].released ||
                cs[i].drc_in_window)
                continue;
            ParameterSetup start = cs[i].start;
            for (int p : cs[i].fit.varied)
                start[static_cast<std::size_t>(p)].value =
                    cs[i].fit.values[static_cast<std::size_t>(p)];
            bool moved = false;
            auto release = [&](int pos, double inside) {
                if (pos < 0 || !start[static_cast<std::size_t>(pos)].vary) return;
                ParameterSetting &s = start[static_cast<std::size_t>(pos)];
                if (at_bound(s, s.value, true) || at_bound(s, s.value, false)) {
                    s.value = std::clamp(inside, s.min, s.max);
                    moved = true;
                }
            };
            for (int k = 0; k < cs[i].elements.hn; ++k) {
                release(at.alpha_hn[k], 0.15);
                release(at.beta_hn[k], 0.8);
            }
            for (int k = 0; k < cs[i].elements.drc; ++k) {
                release(at.alpha_drc[k], 0.15);
                release(at.beta_drc[k], 0.8);
            }
            if (!moved) continue;
            AutoCandidate c;
            c.elements = cs[i].elements;
            c.split = cs[i].split;
            c.released = true;
            c.start = start;
            again.push_back(add(c));
        }
        fit(again, options.max_iterations);
    }

    // `base` with one more HN term where eps''_der of the data stands above
    // the model's, from its values, into `c`; false where there is no such
    // term or the parameter file leaves no room for it.
    bool with_added_term(const AutoCandidate &base, AutoCandidate &c) const {
        if (base.elements.hn >= 3) return false;
        Spectrum model = spectrum;
        std::vector<double> values(2 * spectrum.size());
        if (plugin.calculate(function.index, spectrum.frequency, base.fit.values.data(),
                             values.data()) != FITFUNC_OK)
            return false;
        for (std::size_t i = 0; i < spectrum.size(); ++i) {
            model.eps_real[i] = values[2 * i];
            model.eps_imag[i] = values[2 * i + 1];
        }
        const RelaxationEstimate extra = residual_relaxation(spectrum, model);
        if (!(extra.delta_eps > 0)) return false;
        c.elements = base.elements;
        c.elements.hn += 1;
        if (!allowed_by(function, overrides, c.elements)) return false;
        c.added = true;
        c.start = start_from_estimates(function, spectrum, estimates, c.elements, overrides);
        for (int p : base.fit.varied)
            c.start[static_cast<std::size_t>(p)].value =
                base.fit.values[static_cast<std::size_t>(p)];
        const int k = base.elements.hn;
        put_inside(c.start, at.delta_eps[k], extra.delta_eps);
        put_inside(c.start, at.tau_hn[k], extra.tau);
        put_inside(c.start, at.alpha_hn[k], extra.alpha);
        put_inside(c.start, at.beta_hn[k], extra.beta);
        return true;
    }
    // A relaxation the chosen model lacks, twice at most: the chosen model
    // with one more HN term (with_added_term), and the same from the best
    // model with one term fewer (a path to a better minimum of the chosen
    // element set).
    void add_terms() {
        std::vector<bool> extended(cs.size(), false);
        for (int round = 0; round < 2; ++round) {
            const std::optional<std::size_t> best = chosen_of_fitted(cs, failures);
            if (!best) break;
            const std::size_t chosen = *best;
            std::vector<std::size_t> bases = {chosen};
            std::size_t fewer = cs.size();
            for (std::size_t i = 0; i < cs.size(); ++i) {
                const ModelElements &m = cs[i].elements, &n = cs[chosen].elements;
                if (failures[i] || cs[i].abandoned || m.hn + 1 != n.hn || m.drc != n.drc ||
                    m.udr != n.udr || m.dyre != n.dyre)
                    continue;
                if (fewer == cs.size() || cs[i].fit.chi2 < cs[fewer].fit.chi2) fewer = i;
            }
            if (fewer != cs.size()) bases.push_back(fewer);
            std::vector<std::size_t> added;
            for (std::size_t base : bases) {
                if (extended[base]) continue;
                extended[base] = true;
                AutoCandidate c;
                if (!with_added_term(cs[base], c)) continue;
                added.push_back(add(c));
                extended.push_back(false);
            }
            if (added.empty()) break;
            fit(added, options.max_iterations);
        }
    }

    // Two more starts of the chosen model from its own values: every shape
    // exponent reset to alpha 0.25, beta 0.7 (a way out of a minimum that
    // the first shapes led to), and its weakest HN term moved to where the
    // data's loss stands most above the model's.
    void reshape_and_move() {
        if (const std::optional<std::size_t> chosen = chosen_of_fitted(cs, failures)) {
            const AutoCandidate best = cs[*chosen];
            std::vector<std::size_t> more;
            ParameterSetup from = continue_from(best.start, best.fit);
            AutoCandidate reshaped;
            reshaped.elements = best.elements;
            reshaped.reshaped = true;
            reshaped.start = from;
            for (int k = 0; k < best.elements.hn; ++k) {
                put_inside(reshaped.start, at.alpha_hn[k], 0.25);
                put_inside(reshaped.start, at.beta_hn[k], 0.7);
            }
            for (int k = 0; k < best.elements.drc; ++k) {
                put_inside(reshaped.start, at.alpha_drc[k], 0.25);
                put_inside(reshaped.start, at.beta_drc[k], 0.7);
            }
            if (best.elements.hn + best.elements.drc > 0) {
                more.push_back(add(reshaped));
            }
            AutoCandidate moved;
            if (best.elements.hn > 0 && with_added_term(best, moved)) {
                // the new term's values go into the weakest term's place
                int weakest = 0;
                for (int k = 1; k < best.elements.hn; ++k)
                    if (best.fit.values[static_cast<std::size_t>(at.delta_eps[k])] <
                        best.fit.values[static_cast<std::size_t>(at.delta_eps[weakest])])
                        weakest = k;
                const int added = best.elements.hn;
                AutoCandidate c;
                c.elements = best.elements;
                c.moved = true;
                c.start = from;
                for (const auto &[src, dst] :
                     {std::pair{at.delta_eps[added], at.delta_eps[weakest]},
                      std::pair{at.tau_hn[added], at.tau_hn[weakest]},
                      std::pair{at.alpha_hn[added], at.alpha_hn[weakest]},
                      std::pair{at.beta_hn[added], at.beta_hn[weakest]}})
                    put_inside(c.start, dst, moved.start[static_cast<std::size_t>(src)].value);
                more.push_back(add(c));
            }
            fit(more, options.max_iterations);
        }
    }

    // A chosen fit that stopped short goes on from where it stopped, once.
    void continue_chosen() {
        if (const std::optional<std::size_t> chosen = chosen_of_fitted(cs, failures)) {
            const AutoCandidate &best = cs[*chosen];
            if (!best.fit.converged) {
                AutoCandidate c;
                c.elements = best.elements;
                c.continued = true;
                c.start = continue_from(best.start, best.fit);
                fit({add(c)}, options.max_iterations);
            }
        }
    }

    // Drops the candidates the model could not evaluate from their starts
    // (if all failed, the first failure is the spectrum's); the chosen one's
    // index among those kept.
    std::size_t keep_fitted() {
        std::vector<AutoCandidate> kept;
        for (std::size_t i = 0; i < cs.size(); ++i)
            if (!failures[i]) kept.push_back(std::move(cs[i]));
        if (kept.empty()) std::rethrow_exception(failures.front());
        cs = std::move(kept);
        return choose_candidate(cs);
    }
};

}  // namespace

AutoFit fit_auto(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                 const ParameterOverrides *overrides, const FitOptions &options, int jobs,
                 const AutoCandidate *previous) {
    AutoFit result;
    try {
        // a stop while the estimates are read abandons them as it does the fits
        result.estimates = estimate_spectrum(spectrum, options.stop);
    } catch (const EstimatesInterrupted &) {
        throw FitInterrupted();
    }
    CandidateSearch search(plugin, function, spectrum, overrides, options, jobs, result.estimates,
                           result.candidates);
    if (previous != nullptr) search.from_previous(*previous);
    else search.from_estimates();
    search.fit_finalists();
    if (previous == nullptr) {
        if (result.estimates.drc.empty()) search.swap_drc_in_window();
        search.release_shapes();
        search.add_terms();
        search.reshape_and_move();
        search.continue_chosen();
    }
    result.chosen = search.keep_fitted();
    return result;
}

}  // namespace zavo_host
