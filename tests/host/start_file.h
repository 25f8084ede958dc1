// Parameter files for the tests that resolve them in the process: the
// parameters named in `varied` varied from their values, those in `fixed`
// held at theirs, the others at their defaults.
#pragma once

#include <utility>
#include <vector>

#include "parameter_file.h"

namespace zavo_host {

using NamedValues = std::vector<std::pair<const char *, double>>;

inline ParameterFile start_file(const NamedValues &varied, const NamedValues &fixed = {}) {
    ParameterFile file;
    for (const auto &[names, vary] : {std::pair{&varied, true}, std::pair{&fixed, false}})
        for (const auto &[name, value] : *names) {
            ParameterEntry e;
            e.name = name;
            e.value = value;
            e.vary = vary;
            file.entries.push_back(e);
        }
    return file;
}

}  // namespace zavo_host
