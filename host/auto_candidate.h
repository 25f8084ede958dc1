// A candidate model fitted for the model choice, its statistics and flags,
// and the choice among candidates: a candidate with an undetermined
// parameter, one with a parameter on the bound that switches its element
// off, or one with a DRC element standing in for a relaxation inside the
// window is only chosen when every candidate is such; among the rest the
// converged one of least BIC (one that did not converge only when none
// did).
#pragma once

#include <vector>

#include "fit.h"
#include "model_elements.h"
#include "parameters.h"
#include "plugin.h"

namespace zavo_host {

struct AutoCandidate {
    ModelElements elements;
    ParameterSetup start;
    FitResult fit;
    int free_parameters = 0;
    double aic = 0;
    double bic = 0;
    bool undetermined = false;   // a parameter the data do not fix
    bool switched_off = false;   // a parameter on the bound that switches its element off
    double condition = 0;        // of the scaled Jacobian at the solution
    bool split = false;          // started with the strongest relaxation split in two
    bool added = false;          // the chosen model and one HN term where its loss falls short
    bool released = false;       // refitted with shape exponents moved off their bounds
    bool reshaped = false;       // the chosen model refitted with every shape exponent reset
    bool moved = false;          // the chosen model refitted with its weakest HN term moved
    bool continued = false;      // the chosen fit, stopped short, fitted on from its values
    bool previous = false;       // a series continued: the previous spectrum's model and values
    bool swapped = false;        // a DRC element inside the window refitted as an HN term
    bool drc_in_window = false;  // a DRC element stands in for a relaxation inside the window
    bool abandoned = false;      // stopped after the first iterations, others being better
    // the first leg of a candidate fitted on (internal to fit_auto)
    long first_leg_evaluations = 0, first_leg_best_evaluations = 0;
    int first_leg_iterations = 0;
    double first_leg_seconds = 0;
    ParameterSetup original_start;
};

// Whether `value` of `s` lies on its lower (`lower`) or upper bound.
bool at_bound(const ParameterSetting &s, double value, bool lower);

// Statistics and flags of a fitted candidate.
void assess_candidate(const Plugin &plugin, const FunctionInfo &function, const Spectrum &spectrum,
                      Weighting weighting, AutoCandidate &candidate);

// The index of the candidate the rule above chooses.
std::size_t choose_candidate(const std::vector<AutoCandidate> &candidates);

}  // namespace zavo_host
