// A parameter setup written as a parameter file that --params reads back:
// every varied parameter and every fixed one away from its default, each as
// {"value", "vary", "min", "max", "log"} (an infinite bound left out).
#pragma once

#include <string>

#include "parameters.h"
#include "plugin.h"

namespace zavo_host {

std::string parameter_file_text(const FunctionInfo &function, const ParameterSetup &setup);

}  // namespace zavo_host
