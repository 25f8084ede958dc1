// The elements of a circuit function that the host recognises by the names
// of their parameters, and how each is switched off through them:
//   DRCn  a distributed RC element, parameter Rn; off at Rn = 0
//   HNn   a Havriliak-Negami relaxation, Δεn and τHNn; off at Δεn = τHNn = 0
//   UDR   the universal dielectric response, s (and νc); off at s = 0
//   Dyre  Dyre's hopping term, τD; off at τD = 0
// An element's contribution is the model with every other element switched
// off; what no rule switches off (ε∞, the DC conductivity σdc) stays on.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "plugin.h"

namespace zavo_host {

struct CircuitElement {
    std::string name;  // "DRC1", "HN2", "UDR", "Dyre"
    // the parameters and the values that switch the element off
    std::vector<std::pair<std::size_t, double>> off;
    // the parameters that must all be non-zero for the element to act
    std::vector<std::size_t> needs;
};

// The recognised elements of `function`, in the order of their first
// parameter; none for a function whose parameters have other names.
std::vector<CircuitElement> circuit_elements(const FunctionInfo &function);

// Whether the element acts with these parameter values.
bool is_active(const CircuitElement &element, const std::vector<double> &values);

// `values` with every element but `elements[which]` switched off.
std::vector<double> with_only(const std::vector<CircuitElement> &elements, std::size_t which,
                              std::vector<double> values);

}  // namespace zavo_host
