// The unit of a parameter, for the result file: the one its description
// ends with in parentheses, else the one its name implies for the circuit
// functions' symbols (R Ω·cm, C F/cm, σ S/cm, τ s, ν Hz), else "" (none).
#pragma once

#include <string>

#include "plugin.h"

namespace zavo_host {

std::string parameter_unit(const ParameterInfo &parameter);

}  // namespace zavo_host
