// The models a spectrum's estimates suggest: from two fewer Havriliak-Negami
// terms than the estimated in-window relaxations (at most 3) up to 3; the
// estimated electrode/interface steps (at most 2) as DRC elements, one fewer
// and one more (none at all unless a step or a low-frequency rise of eps'
// is seen); the universal response off and, when sigma' shows a plateau,
// on; for a function with the Dyre term, that off and on.
#pragma once

#include <vector>

#include "estimate.h"
#include "model_elements.h"
#include "plugin.h"

namespace zavo_host {

// The candidate models of a spectrum (see above), the estimated one first.
std::vector<ModelElements> candidate_models(const FunctionInfo &function,
                                            const SpectrumEstimates &estimates);

// The model the estimates suggest by themselves, before any fit.
ModelElements estimated_model(const FunctionInfo &function, const SpectrumEstimates &estimates);

}  // namespace zavo_host
