// The input files of a command, read and checked; each function throws
// HostError naming the file and the place of the fault.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "auto_model.h"
#include "data_file.h"
#include "parameters.h"
#include "plugin.h"
#include "result_file.h"

namespace zavo_host {

// The parameter file at `path` resolved against `function` of `plugin`; an
// empty path leaves every parameter fixed at its default.  A name of another
// of the plug-in's functions is reported as that function's.  A result file
// of `zavo fit` gives the fitted values of its entry `entry` (result_file.h),
// and with `recorded` how that entry was fitted.
ParameterSetup load_parameters(const std::string &path, const FunctionInfo &function,
                               const Plugin &plugin,
                               std::optional<std::size_t> entry = std::nullopt,
                               std::optional<ResultSettings> *recorded = nullptr);

// The same for the text of such a file, named `name` in messages (the
// Python module's parameters and result entries).
ParameterSetup parameters_from_text(const std::string &text, const std::string &name,
                                    const FunctionInfo &function, const Plugin &plugin,
                                    std::optional<std::size_t> entry = std::nullopt,
                                    std::optional<ResultSettings> *recorded = nullptr);

// The parameter file at `path` as overrides of estimated start values: what
// it names, resolved; an empty path names nothing.  A result file is refused.
ParameterOverrides load_parameter_overrides(const std::string &path, const FunctionInfo &function,
                                            const Plugin &plugin);
ParameterOverrides parameter_overrides_from_text(const std::string &text, const std::string &name,
                                                 const FunctionInfo &function,
                                                 const Plugin &plugin);

// The spectrum in the data file at `path`; with `sha256`, also the checksum
// of the file's bytes there.
Spectrum load_spectrum(const std::string &path, const DataOptions &options,
                       std::string *sha256 = nullptr);

}  // namespace zavo_host
