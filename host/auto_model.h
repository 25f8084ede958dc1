// Fitting without a hand-made start: the model's elements and their start
// values from the spectrum's estimates (estimate.h), candidate models fitted
// side by side, one chosen by BIC under the identifiability rules:
//   - candidates: from two fewer Havriliak-Negami terms than the estimated
//     in-window relaxations (at most 3) up to 3; the estimated
//     electrode/interface steps (at most 2) as DRC elements, one fewer and
//     one more (none at all unless a step or a low-frequency rise of eps' is
//     seen); the universal response off and, when sigma' shows a plateau,
//     on; for a function with the Dyre term, that off and on;
//   - a candidate with an undetermined parameter (a standard error from the
//     column-scaled Jacobian beyond a decade on a log scale, or beyond 1 on
//     a linear one, where alpha, beta and s live in [0, 1]) or with a
//     parameter on the bound that switches its element off (delta eps or tau
//     of an HN term, R of a DRC element, s or nu_c of the universal
//     response, tau_D) is only chosen when every candidate is such;
//   - so is one with a DRC element whose step lies inside the window (half a
//     decade above its low end) where the estimates saw no electrode step:
//     that step is a relaxation, and the model with it as an HN term is
//     fitted too;
//   - among the rest the converged one of least BIC = n ln(chi2/n) + k ln n,
//     n the residuals (two per point) and k the varied parameters (one that
//     did not converge only when none did).
// Each candidate starts from the estimates and, with two or more HN terms,
// also with the strongest relaxation split in two; all are fitted a few
// iterations, the best few element sets on to convergence.  Then every
// finalist whose alpha or beta ended on a bound is refitted from its values
// with them moved inside, and a DRC element standing in for a relaxation as
// an HN term.  Last, twice at most, the chosen model (and the best with one
// term fewer) with one more HN term, started from its values and a term at
// the largest excess of the data's eps''_der (or eps'') over the model's;
// and the chosen model again from its values with every alpha and beta
// reset to 0.25 and 0.7, and with its weakest HN term moved to that excess.
// A chosen fit that did not converge is fitted on once from its values.
// Loss peaks inside the window become HN terms and the low-frequency step
// below the conductivity plateau DRC elements (estimate.h), so the two kinds,
// which can stand in for each other, are not traded on chi2 alone.
// Elements a candidate leaves out are switched off by their parameters
// (delta eps = 0 and tau = 0, R = 0, s = 0, tau_D = 0).  An element whose
// switch (delta eps or tau, R, s or nu_c, tau_D) a parameter file names is
// in every candidate when named varied or non-zero, in none when fixed at 0.
// The parts: the elements (model_elements.h), what a parameter file switches
// (element_switches.h), the candidate models (candidate_models.h) and their
// starts (candidate_start.h), the assessment and the choice
// (auto_candidate.h); here the search over them.
#pragma once

#include <cstddef>
#include <vector>

#include "auto_candidate.h"
#include "candidate_models.h"
#include "candidate_start.h"
#include "element_switches.h"
#include "estimate.h"
#include "fit.h"
#include "model_elements.h"
#include "parameters.h"
#include "plugin.h"

namespace zavo_host {

// Every candidate is first fitted this many iterations; the best start of
// each of the best element sets, at most kFinalists of them, then on to the
// iteration limit.
inline constexpr int kFirstIterations = 25;
inline constexpr std::size_t kFinalists = 6;

struct AutoFit {
    SpectrumEstimates estimates;
    std::vector<AutoCandidate> candidates;
    std::size_t chosen = 0;
    const AutoCandidate &best() const { return candidates[chosen]; }
};

// Estimates, fits every candidate (`jobs` at once) and chooses.  With
// `previous`, only its elements are fitted, from its values (a series
// continued from the previous spectrum).  Throws FitInterrupted once
// `options.stop` has asked the candidates' fits to end.
AutoFit fit_auto(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                 const ParameterOverrides *overrides, const FitOptions &options, int jobs,
                 const AutoCandidate *previous = nullptr);

}  // namespace zavo_host
