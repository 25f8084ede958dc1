// A result file given as --params gives a fit its start values, not how its
// entry was fitted: where the entry's weighting, loss or window is not this
// fit's, its chi2 is not this one's, and the user is told which options
// would make it so (zavo fit, zavo view).
#pragma once

#include <cstddef>
#include <string>

#include "fit.h"
#include "fit_window.h"
#include "result_file.h"

namespace zavo_host {

// On standard error, the settings `recorded` of entry `entry` of the result
// file `params` that differ from this fit's, `fit` over `window`; nothing
// where none does.
void warn_of_settings_not_taken(const std::string &params, std::size_t entry, const FitOptions &fit,
                                const FitWindow &window, const ResultSettings &recorded);

}  // namespace zavo_host
