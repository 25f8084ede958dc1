// The start of a candidate model from the spectrum's estimates: each
// element it holds at its estimated values within bounds drawn from the
// spectrum's extent, the elements it leaves out switched off by their
// parameters (delta eps = 0 and tau = 0, R = 0, s = 0, tau_D = 0).
#pragma once

#include "element_switches.h"
#include "estimate.h"
#include "model_elements.h"
#include "parameters.h"
#include "plugin.h"

namespace zavo_host {

// The start of a candidate: estimated values with bounds for the elements
// it holds, the others switched off, then the parameter file's settings.
// With `split` the strongest estimated relaxation starts as two terms a
// decade apart (for two or more terms), a second start of the same model.
ParameterSetup start_from_estimates(const FunctionInfo &function, const Spectrum &spectrum,
                                    const SpectrumEstimates &estimates,
                                    const ModelElements &elements,
                                    const ParameterOverrides *overrides, bool split = false);

}  // namespace zavo_host
