// The result file of `zavo fit`: one entry per data file under "fits".
#pragma once

#include <string>
#include <vector>

#include "fit.h"
#include "plugin.h"

namespace zavo_host {

// The JSON text of the results, in the order of the data files.  A number
// that is not finite is written as the string "inf", "-inf" or "nan", never
// as null.  A varied parameter has its status ("free", "at lower bound",
// "at upper bound", "undetermined" with a "reason"), its start and the
// bounds used; "stderr" only where there is one.  Correlations only between
// parameters with a standard error.
std::string results_to_json(const FunctionInfo &function, Weighting weighting,
                            const std::vector<FitResult> &fits);

}  // namespace zavo_host
