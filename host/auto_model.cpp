#include "auto_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <thread>

#include "determinacy.h"
#include "errors.h"

namespace zavo_host {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLn10 = 2.302585092994046;

int position_of(const FunctionInfo &function, const std::string &ascii) {
    const ParameterInfo *p = find_parameter(function, ascii);
    return p == nullptr ? -1 : p->position;
}

void set(ParameterSetup &setup, int at, double value, double min, double max, bool log) {
    if (at < 0) return;
    ParameterSetting &s = setup[static_cast<std::size_t>(at)];
    s.vary = true;
    s.min = min;
    s.max = max;
    s.log = log;
    s.value = std::clamp(value, min, max);
}

void fix(ParameterSetup &setup, int at, double value) {
    if (at < 0) return;
    ParameterSetting &s = setup[static_cast<std::size_t>(at)];
    s = ParameterSetting{};
    s.value = value;
}

// A relaxation seed list of `count` terms: the estimated ones, in-window
// first; when there are too few, the strongest split in two a decade apart.
// With `split`, the strongest is split even when enough are estimated: two
// peaks merged into one is the estimates' commonest miss.
std::vector<RelaxationEstimate> relaxation_seeds(const SpectrumEstimates &e, int count,
                                                 bool split) {
    std::vector<RelaxationEstimate> seeds(e.relaxations.begin(), e.relaxations.end());
    const int keep = split ? count - 1 : count;
    if (seeds.size() > static_cast<std::size_t>(keep)) seeds.resize(static_cast<std::size_t>(keep));
    while (seeds.size() < static_cast<std::size_t>(count)) {
        if (seeds.empty()) {
            RelaxationEstimate r;
            r.tau = 1 / (2 * kPi * std::sqrt(e.f_min * e.f_max));
            r.delta_eps = std::max(0.1 * e.eps_inf, 1e-3);
            r.alpha = 0.2;
            r.beta = 0.8;
            seeds.push_back(r);
            continue;
        }
        auto strongest = std::max_element(
            seeds.begin(), seeds.end(),
            [](const auto &a, const auto &b) { return a.delta_eps < b.delta_eps; });
        RelaxationEstimate a = *strongest, b = *strongest;
        a.tau *= std::sqrt(10.0);
        b.tau /= std::sqrt(10.0);
        a.delta_eps /= 2;
        b.delta_eps /= 2;
        a.alpha = b.alpha = std::max(0.0, strongest->alpha - 0.1);
        *strongest = a;
        seeds.push_back(b);
    }
    std::sort(seeds.begin(), seeds.end(),
              [](const auto &a, const auto &b) { return a.tau < b.tau; });
    return seeds;
}

// The range of eps', eps'' and sigma' of the spectrum.
struct Extent {
    double eps_min, eps_max, sigma_min, sigma_max, f_min, f_max;
};

Extent extent_of(const Spectrum &s) {
    Extent x{std::numeric_limits<double>::max(), 0, std::numeric_limits<double>::max(), 0,
             std::numeric_limits<double>::max(), 0};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double e1 = std::fabs(s.eps_real[i]),
                     sig = 2 * kPi * s.frequency[i] * kEstimateEpsilon0 * std::fabs(s.eps_imag[i]);
        if (e1 > 0) x.eps_min = std::min(x.eps_min, e1);
        x.eps_max = std::max(x.eps_max, e1);
        if (sig > 0) x.sigma_min = std::min(x.sigma_min, sig);
        x.sigma_max = std::max(x.sigma_max, sig);
        x.f_min = std::min(x.f_min, s.frequency[i]);
        x.f_max = std::max(x.f_max, s.frequency[i]);
    }
    if (!(x.eps_max > 0)) x.eps_min = x.eps_max = 1;
    if (!(x.sigma_max > 0)) x.sigma_min = x.sigma_max = 1e-12;
    return x;
}

bool at_bound(const ParameterSetting &s, double value, bool lower) {
    const double bound = lower ? s.min : s.max;
    if (!std::isfinite(bound)) return false;
    if (s.log && bound > 0 && value > 0) return std::fabs(std::log(value / bound)) < 1e-3;
    return std::fabs(value - bound) < 1e-4 * std::max(1.0, std::fabs(bound));
}

}  // namespace

std::vector<std::string> element_names(const ModelElements &m) {
    std::vector<std::string> names;
    for (int k = 1; k <= m.hn; ++k) names.push_back("HN" + std::to_string(k));
    for (int k = 1; k <= m.drc; ++k) names.push_back("DRC" + std::to_string(k));
    if (m.udr) names.push_back("UDR");
    if (m.dyre) names.push_back("Dyre");
    return names;
}

ElementPositions::ElementPositions(const FunctionInfo &f) {
    for (int k = 0; k < 2; ++k) {
        const std::string n = std::to_string(k + 1);
        R[k] = position_of(f, "R" + n);
        C[k] = position_of(f, "C" + n);
        alpha_drc[k] = position_of(f, "alphadrc" + n);
        beta_drc[k] = position_of(f, "betadrc" + n);
    }
    sigma_dc = position_of(f, "sigmadc");
    nu_c = position_of(f, "nuc");
    s = position_of(f, "s");
    eps_inf = position_of(f, "epsinf");
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        delta_eps[k] = position_of(f, "Deltaeps" + n);
        alpha_hn[k] = position_of(f, "alphaHN" + n);
        beta_hn[k] = position_of(f, "betaHN" + n);
        tau_hn[k] = position_of(f, "tauHN" + n);
    }
    tau_d = position_of(f, "tauD");
}

ParameterSetup start_from_estimates(const FunctionInfo &function, const Spectrum &spectrum,
                                    const SpectrumEstimates &e, const ModelElements &m,
                                    const ParameterOverrides *overrides, bool split) {
    const ElementPositions at(function);
    const Extent x = extent_of(spectrum);
    ParameterSetup setup(function.parameters.size());
    for (std::size_t i = 0; i < setup.size(); ++i)
        setup[i].value = function.parameters[i].default_value;

    const double w_min = 2 * kPi * x.f_min, w_max = 2 * kPi * x.f_max;
    const double tau_lo = 1e-3 / w_max, tau_hi = 1e3 / w_min;
    set(setup, at.eps_inf, e.eps_inf, 1e-2, 10 * x.eps_max, true);
    set(setup, at.sigma_dc, e.conduction.sigma_dc, 1e-6 * x.sigma_min, 1e6 * x.sigma_max, true);
    if (m.udr) {
        set(setup, at.nu_c, e.conduction.nu_c, 1e-3 * x.f_min, 1e3 * x.f_max, true);
        set(setup, at.s, e.conduction.s, 0.01, 0.98, false);
    } else {
        fix(setup, at.s, 0);
        fix(setup, at.nu_c, 0);
    }
    const std::vector<RelaxationEstimate> seeds = relaxation_seeds(e, m.hn, split && m.hn >= 2);
    for (int k = 0; k < 3; ++k) {
        if (k < m.hn) {
            const RelaxationEstimate &r = seeds[static_cast<std::size_t>(k)];
            set(setup, at.delta_eps[k], r.delta_eps, 1e-4 * x.eps_min, 100 * x.eps_max, true);
            set(setup, at.tau_hn[k], r.tau, tau_lo, tau_hi, true);
            // a moderate shape to start from: the extreme ones of a noisy
            // match send the first steps astray
            set(setup, at.alpha_hn[k], std::min(r.alpha, 0.4), 0, 0.95, false);
            set(setup, at.beta_hn[k], std::max(r.beta, 0.4), 0.05, 1, false);
        } else {
            fix(setup, at.delta_eps[k], 0);
            fix(setup, at.tau_hn[k], 0);
            fix(setup, at.alpha_hn[k], 0);
            fix(setup, at.beta_hn[k], 1);
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (k < m.drc) {
            DrcEstimate d;
            if (static_cast<std::size_t>(k) < e.drc.size()) {
                d = e.drc[static_cast<std::size_t>(k)];
            } else {
                // a step below the window, a decade beyond any estimated one
                const double scale = std::pow(10.0, k + 1 - static_cast<int>(e.drc.size()));
                d.C = kEstimateEpsilon0 * 1.5 * x.eps_max * scale;
                d.R = 3 * scale / x.sigma_min;
                d.alpha = 0.1;
            }
            set(setup, at.R[k], d.R, 1e-6 / x.sigma_max, 1e6 / x.sigma_min, true);
            set(setup, at.C[k], d.C, kEstimateEpsilon0 * 1e-3 * x.eps_min,
                kEstimateEpsilon0 * 1e3 * x.eps_max, true);
            set(setup, at.alpha_drc[k], d.alpha, 0, 0.95, false);
            set(setup, at.beta_drc[k], d.beta, 0.05, 1, false);
        } else {
            fix(setup, at.R[k], 0);
            fix(setup, at.C[k], 0);
            fix(setup, at.alpha_drc[k], 0);
            fix(setup, at.beta_drc[k], 1);
        }
    }
    if (at.has_dyre()) {
        if (m.dyre) set(setup, at.tau_d, 1 / (2 * kPi * e.conduction.nu_c), tau_lo, tau_hi, true);
        else fix(setup, at.tau_d, 0);
    }
    if (overrides != nullptr)
        for (std::size_t i = 0; i < setup.size(); ++i)
            if (overrides->named[i]) setup[i] = overrides->setup[i];
    return setup;
}

ModelElements estimated_model(const FunctionInfo &function, const SpectrumEstimates &e) {
    ModelElements m;
    for (const RelaxationEstimate &r : e.relaxations)
        if (r.in_window) ++m.hn;
    m.hn = std::min(m.hn, 3);
    m.drc = std::min(static_cast<int>(e.drc.size()), 2);
    m.udr = e.conduction.plateau && e.conduction.udr;
    (void)function;
    return m;
}

std::vector<ModelElements> candidate_models(const FunctionInfo &function,
                                            const SpectrumEstimates &e) {
    const ModelElements first = estimated_model(function, e);
    const ElementPositions at(function);
    std::vector<ModelElements> out = {first};
    const int hn_lo = std::max(0, first.hn - 2), hn_hi = 3;
    // a DRC element only where the estimates saw a step or eps' rises at the
    // low end; an estimated one may also be left out
    const int drc_lo = std::max(0, first.drc - 1);
    const int drc_hi = first.drc > 0 ? std::min(2, first.drc + 1) : (e.low_frequency_rise ? 1 : 0);
    const bool udr_choices = e.conduction.plateau;
    const bool dyre_choices = at.has_dyre() && e.conduction.plateau;
    for (int hn = hn_lo; hn <= hn_hi; ++hn)
        for (int drc = drc_lo; drc <= drc_hi; ++drc)
            for (int udr = 0; udr <= (udr_choices ? 1 : 0); ++udr)
                for (int dyre = 0; dyre <= (dyre_choices ? 1 : 0); ++dyre) {
                    ModelElements m{hn, drc, udr == 1, dyre == 1};
                    if (hn == 0 && drc == 0 && !m.udr && !m.dyre && !e.relaxations.empty())
                        continue;
                    const bool same = m.hn == first.hn && m.drc == first.drc &&
                                      m.udr == first.udr && m.dyre == first.dyre;
                    if (!same) out.push_back(m);
                }
    return out;
}

void assess_candidate(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                      Weighting weighting, AutoCandidate &c) {
    const FitResult &fit = c.fit;
    c.free_parameters = static_cast<int>(fit.varied.size());
    const double n = 2.0 * static_cast<double>(fit.points);
    const double k = c.free_parameters;
    const double chi2 = std::max(fit.chi2, std::numeric_limits<double>::min());
    c.aic = n * std::log(chi2 / n) + 2 * k;
    c.bic = n * std::log(chi2 / n) + k * std::log(n);
    // undetermined: a parameter the data do not fix to within a decade (log
    // scale) or to within the whole range of an exponent (linear scale)
    // (a parameter held at a bound is not asked about: the bound fixes it)
    ParameterSetup solved = continue_from(c.start, fit);
    for (ParameterSetting &s : solved)
        if (s.vary && (at_bound(s, s.value, true) || at_bound(s, s.value, false))) s.vary = false;
    const std::vector<int> free = varied_positions(solved);
    const Determinacy d = determinacy(plugin, function, spectrum, solved, weighting);
    c.condition = d.condition;
    c.undetermined = !free.empty() && !d.computed;
    if (d.computed)
        for (std::size_t j = 0; j < free.size(); ++j) {
            const std::size_t i = static_cast<std::size_t>(free[j]);
            if (!std::isfinite(d.sigma[j]) || d.sigma[j] > (c.start[i].log ? kLn10 : 1.0))
                c.undetermined = true;
        }
    const ElementPositions at(function);
    auto off = [&](int pos, bool lower) {
        if (pos < 0) return false;
        const std::size_t i = static_cast<std::size_t>(pos);
        return c.start[i].vary && at_bound(c.start[i], fit.values[i], lower);
    };
    for (int h = 0; h < c.elements.hn; ++h)
        c.switched_off |=
            off(at.delta_eps[h], true) || off(at.tau_hn[h], true) || off(at.tau_hn[h], false);
    for (int d = 0; d < c.elements.drc; ++d) c.switched_off |= off(at.R[d], true);
    if (c.elements.udr) c.switched_off |= off(at.s, true) || off(at.nu_c, false);
    if (c.elements.dyre) c.switched_off |= off(at.tau_d, true) || off(at.tau_d, false);
}

std::size_t choose_candidate(const std::vector<AutoCandidate> &candidates) {
    // ranks: 0 sound and converged, 1 sound, 2 the rest, 3 abandoned early
    auto rank = [](const AutoCandidate &c) {
        if (c.abandoned) return 3;
        if (c.undetermined || c.switched_off || c.drc_in_window) return 2;
        return c.fit.converged ? 0 : 1;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const int ri = rank(candidates[i]), rb = rank(candidates[best]);
        if (ri < rb || (ri == rb && candidates[i].bic < candidates[best].bic)) best = i;
    }
    return best;
}

namespace {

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

// What a parameter file says of an element: on (a switch named with a
// value other than 0, or varied), off (named, fixed at 0), or nothing.
enum class Forced { none, on, off };

Forced forced(const ParameterOverrides *o, std::initializer_list<int> switches) {
    if (o == nullptr) return Forced::none;
    Forced f = Forced::none;
    for (int pos : switches) {
        if (pos < 0 || !o->named[static_cast<std::size_t>(pos)]) continue;
        const ParameterSetting &s = o->setup[static_cast<std::size_t>(pos)];
        if (s.vary || s.value != 0) return Forced::on;
        f = Forced::off;
    }
    return f;
}

// Whether a model holds every element the parameter file switches on and
// none it switches off.
bool allowed_by(const FunctionInfo &function, const ParameterOverrides *o, const ModelElements &m) {
    const ElementPositions at(function);
    for (int k = 0; k < 3; ++k) {
        const Forced f = forced(o, {at.delta_eps[k], at.tau_hn[k]});
        if ((f == Forced::on && m.hn <= k) || (f == Forced::off && m.hn > k)) return false;
    }
    for (int k = 0; k < 2; ++k) {
        const Forced f = forced(o, {at.R[k]});
        if ((f == Forced::on && m.drc <= k) || (f == Forced::off && m.drc > k)) return false;
    }
    const Forced udr = forced(o, {at.s, at.nu_c}), dyre = forced(o, {at.tau_d});
    if ((udr == Forced::on && !m.udr) || (udr == Forced::off && m.udr)) return false;
    if ((dyre == Forced::on && !m.dyre) || (dyre == Forced::off && m.dyre)) return false;
    return true;
}

// The smallest model holding what the parameter file switches on.
ModelElements least_allowed(const FunctionInfo &function, const ParameterOverrides *o) {
    const ElementPositions at(function);
    ModelElements m;
    for (int k = 0; k < 3; ++k)
        if (forced(o, {at.delta_eps[k], at.tau_hn[k]}) == Forced::on) m.hn = k + 1;
    for (int k = 0; k < 2; ++k)
        if (forced(o, {at.R[k]}) == Forced::on) m.drc = k + 1;
    m.udr = forced(o, {at.s, at.nu_c}) == Forced::on;
    m.dyre = forced(o, {at.tau_d}) == Forced::on;
    return m;
}

}  // namespace

ModelElements as_parameter_file_says(const FunctionInfo &function, const ParameterOverrides *o,
                                     ModelElements m) {
    const ElementPositions at(function);
    const ModelElements least = least_allowed(function, o);
    m.hn = std::max(m.hn, least.hn);
    m.drc = std::max(m.drc, least.drc);
    for (int k = 0; k < 3; ++k)
        if (forced(o, {at.delta_eps[k], at.tau_hn[k]}) == Forced::off) m.hn = std::min(m.hn, k);
    for (int k = 0; k < 2; ++k)
        if (forced(o, {at.R[k]}) == Forced::off) m.drc = std::min(m.drc, k);
    const Forced udr = forced(o, {at.s, at.nu_c}), dyre = forced(o, {at.tau_d});
    if (udr != Forced::none) m.udr = udr == Forced::on;
    if (dyre != Forced::none) m.dyre = dyre == Forced::on;
    return m;
}

namespace {

bool same_elements(const ModelElements &a, const ModelElements &b) {
    return a.hn == b.hn && a.drc == b.drc && a.udr == b.udr && a.dyre == b.dyre;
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
        delta_eps = C / kEstimateEpsilon0 * std::pow(R / (R + rho), 2);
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
                if (c.start[static_cast<std::size_t>(p)].vary)
                    c.start[static_cast<std::size_t>(p)].value =
                        std::clamp(cs[i].fit.values[static_cast<std::size_t>(p)],
                                   c.start[static_cast<std::size_t>(p)].min,
                                   c.start[static_cast<std::size_t>(p)].max);
            const int h = cs[i].elements.hn;
            auto put = [&](int pos, double v) {
                if (pos < 0 || !c.start[static_cast<std::size_t>(pos)].vary) return;
                ParameterSetting &s = c.start[static_cast<std::size_t>(pos)];
                s.value = std::clamp(v, s.min, s.max);
            };
            put(at.delta_eps[h], de);
            put(at.tau_hn[h], 1 / (2 * kPi * f_step));
            put(at.alpha_hn[h], cs[i].fit.values[static_cast<std::size_t>(at.alpha_drc[k])]);
            put(at.beta_hn[h], cs[i].fit.values[static_cast<std::size_t>(at.beta_drc[k])]);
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
        auto put = [&](int pos, double v) {
            if (pos < 0 || !c.start[static_cast<std::size_t>(pos)].vary) return;
            ParameterSetting &s = c.start[static_cast<std::size_t>(pos)];
            s.value = std::clamp(v, s.min, s.max);
        };
        put(at.delta_eps[k], extra.delta_eps);
        put(at.tau_hn[k], extra.tau);
        put(at.alpha_hn[k], extra.alpha);
        put(at.beta_hn[k], extra.beta);
        return true;
    };
    std::vector<bool> extended(cs.size(), false);
    for (int round = 0; round < 2 && previous == nullptr; ++round) {
        std::vector<std::size_t> ok;
        std::vector<AutoCandidate> pool;
        for (std::size_t i = 0; i < cs.size(); ++i)
            if (!failures[i]) {
                ok.push_back(i);
                pool.push_back(cs[i]);
            }
        if (ok.empty()) break;
        const std::size_t chosen = ok[choose_candidate(pool)];
        std::vector<std::size_t> bases = {chosen};
        std::size_t fewer = cs.size();
        for (std::size_t i : ok) {
            const ModelElements &m = cs[i].elements, &n = cs[chosen].elements;
            if (cs[i].abandoned || m.hn + 1 != n.hn || m.drc != n.drc || m.udr != n.udr ||
                m.dyre != n.dyre)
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
        std::vector<std::size_t> ok;
        std::vector<AutoCandidate> pool;
        for (std::size_t i = 0; i < cs.size(); ++i)
            if (!failures[i]) {
                ok.push_back(i);
                pool.push_back(cs[i]);
            }
        if (!ok.empty()) {
            const AutoCandidate best = cs[ok[choose_candidate(pool)]];
            std::vector<std::size_t> more;
            ParameterSetup from = continue_from(best.start, best.fit);
            auto put = [](ParameterSetup &setup, int pos, double v) {
                if (pos < 0 || !setup[static_cast<std::size_t>(pos)].vary) return;
                ParameterSetting &s = setup[static_cast<std::size_t>(pos)];
                s.value = std::clamp(v, s.min, s.max);
            };
            AutoCandidate reshaped;
            reshaped.elements = best.elements;
            reshaped.reshaped = true;
            reshaped.start = from;
            for (int k = 0; k < best.elements.hn; ++k) {
                put(reshaped.start, at.alpha_hn[k], 0.25);
                put(reshaped.start, at.beta_hn[k], 0.7);
            }
            for (int k = 0; k < best.elements.drc; ++k) {
                put(reshaped.start, at.alpha_drc[k], 0.25);
                put(reshaped.start, at.beta_drc[k], 0.7);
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
                    put(c.start, dst, moved.start[static_cast<std::size_t>(src)].value);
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
        std::vector<AutoCandidate> pool;
        std::vector<std::size_t> ok;
        for (std::size_t i = 0; i < cs.size(); ++i)
            if (!failures[i]) {
                ok.push_back(i);
                pool.push_back(cs[i]);
            }
        if (!ok.empty()) {
            const AutoCandidate &best = cs[ok[choose_candidate(pool)]];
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
