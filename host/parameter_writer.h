// A parameter setup written as a parameter file that --params reads back:
// every varied parameter and every fixed one away from its default, each as
// {"value", "vary", "min", "max", "log"}: a side the name gives open, or an
// infinite one the name has too, is left out for the name to give again; a
// side removed where the name has one is null.
#pragma once

#include <string>

#include "parameters.h"
#include "plugin.h"

namespace zavo_host {

std::string parameter_file_text(const FunctionInfo &function, const ParameterSetup &setup);

}  // namespace zavo_host
