// A result file of `zavo fit` read back as start values, as lmfit's
// Parameters.loads takes what dumps wrote: the chosen fit entry's fitted
// values with their vary flags, bounds and log scales.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"
#include "parameter_file.h"

namespace zavo_host {

// Whether `text` is a result file: a JSON object with a "fits" array.
bool is_result_file(std::string_view text);

// How an entry was fitted, as far as it records it: what a fit from its
// values does not take over from it.
struct ResultSettings {
    std::optional<std::string> weighting;  // "log", "proportional", ...
    std::optional<std::string> loss;       // "none", "huber", ...
    std::optional<double> loss_scale;
    std::optional<double> fmin, fmax;  // Hz; 0 and inf where unbounded
};

struct ResultStart {
    ParameterFile parameters;  // one entry per parameter of the fit
    std::string function;      // the name of the function fitted, "" if not recorded
    ResultSettings settings;
};

// Entry `entry` (from 0) of the result file `text` named `file`.  Fails on
// an entry that is missing, failed or lacks a finite value for a
// parameter, and on bounds with min above max.  "min" and "max" may be
// numbers, or null, "-inf" and "inf" for a side the fit had none on
// ("no_min", "no_max": removed, as a parameter file's null); an excluded bound
// ("min_excluded": true) is left to the one the parameter's name implies.  Never throws; an error
// names the file and the entry, never a line.
Expected<ResultStart> read_result_start(std::string_view text, const std::string &file,
                                        std::size_t entry);

}  // namespace zavo_host
