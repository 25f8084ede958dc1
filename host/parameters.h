// The parameter vector of one fit: the entries of a parameter file resolved
// against a function's descriptor.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "parameter_file.h"
#include "plugin.h"

namespace zavo_host {

// A varied parameter stays within [min, max]; an open side excludes the
// bound itself (a positive R has min 0, open).  Bounds come from the
// parameter's name (default_bounds.h) unless the parameter file gives them.
struct ParameterSetting {
    double value = 0;  // the start value, or the fixed value
    bool vary = false;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool log = false;  // varied as q with value = exp(q)
    bool min_open = false;
    bool max_open = false;
    bool min_from_file = false;  // the parameter file set min (a number or null)
    bool max_from_file = false;
    bool value_from_file = false;  // the parameter file gave the value
    // a varied start outside the bounds of the parameter's name: an error
    // for a fit (check_fittable), not for an evaluation
    std::optional<InputError> start_outside;
};

// One setting per parameter of the function, in descriptor order.
using ParameterSetup = std::vector<ParameterSetting>;

// Parameters that are positive by nature and span decades: resistances,
// capacities, relaxation times, conductivities, rates and relaxation
// strengths, recognised by their names (R, C, tau, sigma, nu, Delta...).
// They are fitted on a log scale unless the parameter file says otherwise.
bool positive_by_nature(const ParameterInfo &parameter);

// The descriptor's parameter that `name` denotes (its UTF-8 name, its ASCII
// spelling, or that spelling in another letter case), or nullptr.
const ParameterInfo *find_parameter(const FunctionInfo &function, const std::string &name);

// Parameters the file does not name are fixed at the descriptor's default.
// Every parameter gets the bounds of its name, each side replaced where the
// file gives it.  Fails on an unknown name, a parameter named twice, a
// varied start value outside bounds the file gives (a start outside the
// bounds of its name is kept in `start_outside`) or a log scale for a value
// that is not positive.  An unknown
// name is answered with the function of `catalogue` (the plug-in's other
// descriptors) it belongs to, or with the nearest spellings of this one.
Expected<ParameterSetup> resolve_parameters(const ParameterFile &file, const FunctionInfo &function,
                                            const std::vector<FunctionInfo> &catalogue = {});

// The same for a file kept beside a spectrum's estimates (fit --auto, guess,
// the view's Auto): a parameter it varies without a value is given no start
// here (value_from_file false: the estimate gives it, candidate_start.h), so
// none at the descriptor's default is asked about; its scale is the file's,
// or the one its name implies for a positive start.
Expected<ParameterSetup> resolve_beside_estimates(ParameterFile file, const FunctionInfo &function,
                                                  const std::vector<FunctionInfo> &catalogue = {});

// What to say of a name `function` does not know: "did you mean R1 or R2?",
// "τD belongs to function 1 (...)", or the list of its parameters.
std::string unknown_name_hint(const std::string &name, const FunctionInfo &function,
                              const std::vector<FunctionInfo> &catalogue);

// "[min, max]", a parenthesis on an open side: "(0, inf)".
std::string bounds_text(const ParameterSetting &setting);

// The positions of the varied parameters.
std::vector<int> varied_positions(const ParameterSetup &setup);

// The values of a setup, as the plug-in takes them.
std::vector<double> values_of(const ParameterSetup &setup);

// The first varied start outside the bounds of its name
// (ParameterSetting::start_outside), which no fit starts from; none if
// every one is inside.
std::optional<InputError> start_outside_bounds(const ParameterSetup &setup);

// The same refused: throws it as the parameter file's error (HostError),
// its line and column as they stand.
void refuse_start_outside_bounds(const ParameterSetup &setup);

}  // namespace zavo_host
