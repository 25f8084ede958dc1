// Reader of parameter files: a JSON object mapping a parameter name to its
// start value (a number, varied) or to an object
//   {"value": v, "vary": bool, "min": a, "max": b, "log": bool}
// whose members are all optional ("min"/"max" absent leave the bound a
// parameter has by its name, null removes it; "log" overrides whether the
// parameter is fitted on a log scale).
//
// The reader checks the form only; names and bounds are checked against a
// function's descriptor when the entries are resolved (parameters.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

namespace zavo_host {

struct ParameterEntry {
    std::string name;  // as written in the file, UTF-8
    std::optional<double> value;
    bool vary = true;
    std::optional<double> min;
    std::optional<double> max;
    bool no_min = false;  // "min": null, no lower bound at all
    bool no_max = false;  // "max": null
    std::optional<bool> log;
    std::size_t line = 0;  // where the name is written (its opening quote)
    std::size_t column = 0;
};

struct ParameterFile {
    std::string file;
    std::vector<ParameterEntry> entries;  // in the order of the file
};

// Parses `text`, the whole content of the file named `file` (used only in
// messages).  Never throws on bad input.
Expected<ParameterFile> read_parameter_file(std::string_view text, const std::string &file);

}  // namespace zavo_host
