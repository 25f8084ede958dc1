#include "auto_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <thread>

#include "errors.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

constexpr double kPi = 3.141592653589793;

// Fits candidates `which` (`jobs` at once), each from its start, with at
// most `iterations` iterations; failures are recorded per candidate.
void fit_candidates(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                    FitOptions options, int iterations, int jobs, std::vector<AutoCandidate> &cs,
                    const std::vector<std::size_t> &which,
                    std::vector<std::exception_ptr> &failures) {
    options.max_iterations = iterations;
    // one local fit on one thread each: the candidates are the starts, and
    // they run side by side
    options.starts = 1;
    options.threads = 1;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < which.size(); k = next++) {
            AutoCandidate &c = cs[which[k]];
            try {
                // a candidate needs fewer parameters than residuals
                const std::size_t varied = varied_positions(c.start).size();
                if (varied >= 2 * spectrum.size())
                    throw HostError(spectrum.file + ": " + std::to_string(spectrum.size()) +
                                    " points are too few for any candidate model (" +
                                    std::to_string(varied) + " varied parameters)");
                c.fit = fit_spectrum(plugin, function, spectrum, c.start, options);
                assess_candidate(plugin, function, spectrum, options.weighting, c);
            } catch (...) {
                failures[which[k]] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    const std::size_t n_threads = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(jobs, 1)), 1, std::max<std::size_t>(which.size(), 1));
    for (std::size_t t = 1; t < n_threads; ++t) threads.emplace_back(work);
    work();
    for (std::thread &t : threads) t.join();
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

}  // namespace

AutoFit fit_auto(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                 const ParameterOverrides *overrides, const FitOptions &options, int jobs,
                 const AutoCandidate *previous) {
    AutoFit result;
    result.estimates = estimate_spectrum(spectrum);
    std::vector<AutoCandidate> &cs = result.candidates;
    if (previous != nullptr) {
        AutoCandidate c;
        c.elements = previous->elements;
        c.start = continue_from(previous->start, previous->fit);
        cs.push_back(c);
    } else {
        std::vector<ModelElements> models;
        for (const ModelElements &m : candidate_models(function, result.estimates))
            if (allowed_by(function, overrides, m)) models.push_back(m);
        if (models.empty()) models.push_back(least_allowed(function, overrides));
        for (const ModelElements &m : models)
            for (bool split : {false, true}) {
                if (split && m.hn < 2) continue;
                AutoCandidate c;
                c.elements = m;
                c.split = split;
                c.start =
                    start_from_estimates(function, spectrum, result.estimates, m, overrides, split);
                cs.push_back(c);
            }
    }
    std::vector<std::exception_ptr> failures(cs.size());
    std::vector<std::size_t> all(cs.size());
    for (std::size_t i = 0; i < cs.size(); ++i) all[i] = i;
    // first every candidate a short way, then the most promising start of
    // each of the best element sets to the end, from where it stopped
    const int first_iterations = std::min(options.max_iterations, kFirstIterations);
    fit_candidates(plugin, function, spectrum, options, first_iterations, jobs, cs, all, failures);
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
            const double seconds = cs[i].fit.seconds;
            cs[i].start = continue_from(start, cs[i].fit);
            unfinished.push_back(i);
            // the candidate keeps its own start; the second leg's cost is added
            cs[i].first_leg_evaluations = evaluations;
            cs[i].first_leg_seconds = seconds;
            cs[i].original_start = start;
        }
    fit_candidates(plugin, function, spectrum, options, options.max_iterations - first_iterations,
                   jobs, cs, unfinished, failures);
    for (std::size_t i : unfinished) {
        cs[i].fit.evaluations += cs[i].first_leg_evaluations;
        cs[i].fit.seconds += cs[i].first_leg_seconds;
        cs[i].start = cs[i].original_start;
    }
    const ElementPositions at(function);
    // a DRC element standing in for a relaxation inside the window: where
    // the estimates saw no electrode step, a DRC element whose equivalent
    // Debye step (tau = rho R C/(R + rho), rho = 1/sigma_dc) lies half a
    // decade or more above the window's low end is passed over, and the same
    // model with that element as an HN term (delta eps = C/eps0 (R/(R +
    // rho))^2) is fitted from its values
    auto drc_step_frequency = [&](const AutoCandidate &c, int k, double &delta_eps) {
        const double R = c.fit.values[static_cast<std::size_t>(at.R[k])];
        const double C = c.fit.values[static_cast<std::size_t>(at.C[k])];
        const double rho = 1 / c.fit.values[static_cast<std::size_t>(at.sigma_dc)];
        delta_eps = C / kEpsilon0 * std::pow(R / (R + rho), 2);
        return (R + rho) / (2 * kPi * rho * R * C);
    };
    if (previous == nullptr && result.estimates.drc.empty()) {
        std::vector<std::size_t> swapped;
        const std::size_t n = cs.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (failures[i] || cs[i].elements.drc == 0) continue;
            for (int k = 0; k < cs[i].elements.drc; ++k) {
                double de = 0;
                if (drc_step_frequency(cs[i], k, de) > result.estimates.f_min * std::sqrt(10.0))
                    cs[i].drc_in_window = true;
            }
            const int k = cs[i].elements.drc - 1;
            double de = 0;
            const double f_step = drc_step_frequency(cs[i], k, de);
            if (!cs[i].drc_in_window || cs[i].abandoned || cs[i].elements.hn >= 3 ||
                f_step <= result.estimates.f_min * std::sqrt(10.0))
                continue;
            AutoCandidate c;
            c.elements = cs[i].elements;
            c.elements.drc -= 1;
            c.elements.hn += 1;
            if (!allowed_by(function, overrides, c.elements)) continue;
            c.swapped = true;
            c.start =
                start_from_estimates(function, spectrum, result.estimates, c.elements, overrides);
            for (int p : cs[i].fit.varied)
                put_inside(c.start, p, cs[i].fit.values[static_cast<std::size_t>(p)]);
            const int h = cs[i].elements.hn;
            put_inside(c.start, at.delta_eps[h], de);
            put_inside(c.start, at.tau_hn[h], 1 / (2 * kPi * f_step));
            put_inside(c.start, at.alpha_hn[h],
                       cs[i].fit.values[static_cast<std::size_t>(at.alpha_drc[k])]);
            put_inside(c.start, at.beta_hn[h],
                       cs[i].fit.values[static_cast<std::size_t>(at.beta_drc[k])]);
            cs.push_back(c);
            failures.emplace_back();
            swapped.push_back(cs.size() - 1);
        }
        fit_candidates(plugin, function, spectrum, options, options.max_iterations, jobs, cs,
                       swapped, failures);
    }

    // a shape exponent held at its bound (alpha = 0, beta = 1) by the first
    // steps can keep a fit from a better minimum: the finalists whose alpha
    // or beta ended on a bound are fitted again from their values with those
    // moved inside (alpha 0.15, beta 0.8)
    if (previous == nullptr) {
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
            cs.push_back(c);
            failures.emplace_back();
            again.push_back(cs.size() - 1);
        }
        fit_candidates(plugin, function, spectrum, options, options.max_iterations, jobs, cs, again,
                       failures);
    }

    // a relaxation the chosen model lacks: one more HN term where eps''_der
    // of the data stands above the model's, from the chosen values; and the
    // same from the best model with one term fewer (a path to a better
    // minimum of the chosen element set)
    auto with_added_term = [&](const AutoCandidate &base, AutoCandidate &c) {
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
        c.start = start_from_estimates(function, spectrum, result.estimates, c.elements, overrides);
        for (int p : base.fit.varied)
            c.start[static_cast<std::size_t>(p)].value =
                base.fit.values[static_cast<std::size_t>(p)];
        const int k = base.elements.hn;
        put_inside(c.start, at.delta_eps[k], extra.delta_eps);
        put_inside(c.start, at.tau_hn[k], extra.tau);
        put_inside(c.start, at.alpha_hn[k], extra.alpha);
        put_inside(c.start, at.beta_hn[k], extra.beta);
        return true;
    };
    std::vector<bool> extended(cs.size(), false);
    for (int round = 0; round < 2 && previous == nullptr; ++round) {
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
            cs.push_back(c);
            failures.emplace_back();
            extended.push_back(false);
            added.push_back(cs.size() - 1);
        }
        if (added.empty()) break;
        fit_candidates(plugin, function, spectrum, options, options.max_iterations, jobs, cs, added,
                       failures);
    }

    // last, two more starts of the chosen model from its own values: every
    // shape exponent reset to alpha 0.25, beta 0.7 (a way out of a minimum
    // that the first shapes led to), and its weakest HN term moved to where
    // the data's loss stands most above the model's
    if (previous == nullptr) {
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
                cs.push_back(reshaped);
                failures.emplace_back();
                more.push_back(cs.size() - 1);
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
                cs.push_back(c);
                failures.emplace_back();
                more.push_back(cs.size() - 1);
            }
            fit_candidates(plugin, function, spectrum, options, options.max_iterations, jobs, cs,
                           more, failures);
        }
    }

    // a chosen fit that stopped short goes on from where it stopped, once
    if (previous == nullptr) {
        if (const std::optional<std::size_t> chosen = chosen_of_fitted(cs, failures)) {
            const AutoCandidate &best = cs[*chosen];
            if (!best.fit.converged) {
                AutoCandidate c;
                c.elements = best.elements;
                c.continued = true;
                c.start = continue_from(best.start, best.fit);
                cs.push_back(c);
                failures.emplace_back();
                fit_candidates(plugin, function, spectrum, options, options.max_iterations, jobs,
                               cs, {cs.size() - 1}, failures);
            }
        }
    }

    // a candidate the model cannot evaluate from its start drops out; if all
    // do, the first failure is the spectrum's
    std::vector<AutoCandidate> kept;
    for (std::size_t i = 0; i < cs.size(); ++i)
        if (!failures[i]) kept.push_back(std::move(cs[i]));
    if (kept.empty()) std::rethrow_exception(failures.front());
    cs = std::move(kept);
    result.chosen = choose_candidate(cs);
    return result;
}

std::vector<AutoFit> fit_auto_series(const Plugin &plugin, const FunctionInfo &function,
                                     const std::vector<Spectrum> &spectra,
                                     const ParameterOverrides *overrides, const FitOptions &options,
                                     int jobs, bool continuation) {
    std::vector<AutoFit> fits;
    for (const Spectrum &spectrum : spectra) {
        const AutoCandidate *previous =
            continuation && !fits.empty() ? &fits.back().best() : nullptr;
        fits.push_back(fit_auto(plugin, function, spectrum, overrides, options, jobs, previous));
    }
    return fits;
}

}  // namespace zavo_host
