// The input files of a command, read and checked; each function throws
// HostError naming the file and the place of the fault.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "data_file.h"
#include "parameters.h"
#include "plugin.h"

namespace zavo_host {

// The parameter file at `path` resolved against `function`; an empty path
// leaves every parameter fixed at its default.  A result file of `zavo fit`
// gives the fitted values of its entry `entry` (result_file.h).
ParameterSetup load_parameters(const std::string &path, const FunctionInfo &function,
                               std::optional<std::size_t> entry = std::nullopt);

Spectrum load_spectrum(const std::string &path, const DataOptions &options);

}  // namespace zavo_host
