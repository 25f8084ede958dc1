// The elements of the circuit a model holds (Havriliak-Negami terms, DRC
// elements, the universal response, the Dyre term), their names and where
// a function keeps their parameters.
#pragma once

#include <string>
#include <vector>

#include "plugin.h"

namespace zavo_host {

struct ModelElements {
    int hn = 0;   // Havriliak-Negami terms, 0 to 3
    int drc = 0;  // distributed RC elements, 0 to 2
    bool udr = false;
    bool dyre = false;
};

// "HN1", "HN2", ..., "DRC1", "DRC2", "UDR", "Dyre".
std::vector<std::string> element_names(const ModelElements &elements);

// Whether `a` and `b` hold the same elements.
bool same_elements(const ModelElements &a, const ModelElements &b);

// The function's parameters that the elements use, by their ASCII names;
// -1 where the function has no such parameter.
struct ElementPositions {
    int R[2], C[2], alpha_drc[2], beta_drc[2];
    int sigma_dc, nu_c, s, eps_inf;
    int delta_eps[3], alpha_hn[3], beta_hn[3], tau_hn[3];
    int tau_d;
    explicit ElementPositions(const FunctionInfo &function);
    bool has_dyre() const { return tau_d >= 0; }
};

}  // namespace zavo_host
