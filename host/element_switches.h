// What a parameter file says of the elements: an element whose switch
// (delta eps or tau, R, s or nu_c, tau_D) the file names is in every
// candidate when named varied or non-zero, in none when fixed at 0.
#pragma once

#include <vector>

#include "model_elements.h"
#include "parameters.h"
#include "plugin.h"

namespace zavo_host {

// What a parameter file names: its settings override the estimates.
struct ParameterOverrides {
    ParameterSetup setup;     // the file resolved against the function
    std::vector<bool> named;  // per parameter
};

// Whether a model holds every element the parameter file switches on and
// none it switches off; any model without a file.
bool allowed_by(const FunctionInfo &function, const ParameterOverrides *overrides,
                const ModelElements &elements);

// The smallest model holding what the parameter file switches on.
ModelElements least_allowed(const FunctionInfo &function, const ParameterOverrides *overrides);

// `elements` with what a parameter file switches on added and what it
// switches off taken out (where the file says nothing, as they are).
ModelElements as_parameter_file_says(const FunctionInfo &function,
                                     const ParameterOverrides *overrides, ModelElements elements);

}  // namespace zavo_host
