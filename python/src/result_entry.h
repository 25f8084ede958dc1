// A fit entry of a result file read back into the fit engine's own result,
// so that the host's report describes an entry as the program printed it
// when the fit ended.
#pragma once

#include <string>

#include "fit.h"
#include "parameters.h"
#include "plugin.h"

namespace zavo_python {

struct EntryFit {
    zavo_host::FitResult fit;
    zavo_host::ParameterSetup start;  // the start values and bounds the fit used
};

// The entry `entry_json` (one element of a result file's "fits") of a fit of
// `function`.  Throws HostError naming the member that is missing, of the
// wrong type, or of another function.
EntryFit entry_fit(const std::string &entry_json, const zavo_host::FunctionInfo &function);

}  // namespace zavo_python
