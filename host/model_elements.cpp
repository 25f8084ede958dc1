/*
 * Turns the counts and flags of a model's elements into names, and finds where a function keeps
 * the parameters those elements use. Names and parameters number the elements from 1, the position
 * arrays from 0.
 */
#include "model_elements.h"

#include "parameters.h"

namespace zavo_host {
namespace {

int position_of(const FunctionInfo &function, const std::string &ascii) {
    const ParameterInfo *p = find_parameter(function, ascii);
    return p == nullptr ? -1 : p->position;
}

}  // namespace

// The order is fixed: hn = 2 and drc = 1 with udr set give HN1, HN2, DRC1, UDR.
std::vector<std::string> element_names(const ModelElements &m) {
    std::vector<std::string> names;
    for (int k = 1; k <= m.hn; ++k) names.push_back("HN" + std::to_string(k));
    for (int k = 1; k <= m.drc; ++k) names.push_back("DRC" + std::to_string(k));
    if (m.udr) names.push_back("UDR");
    if (m.dyre) names.push_back("Dyre");
    return names;
}

bool same_elements(const ModelElements &a, const ModelElements &b) {
    return a.hn == b.hn && a.drc == b.drc && a.udr == b.udr && a.dyre == b.dyre;
}

// A parameter the function lacks leaves -1, so a position must be checked before it indexes
// anything; has_dyre() is that check on tau_d. R[0] comes from "R1".
ElementPositions::ElementPositions(const FunctionInfo &f) {
    for (int k = 0; k < 2; ++k) {
        const std::string n = std::to_string(k + 1);
        R[k] = position_of(f, "R" + n);
        C[k] = position_of(f, "C" + n);
        alpha_drc[k] = position_of(f, "alphadrc" + n);
        beta_drc[k] = position_of(f, "betadrc" + n);
    }
    sigma_dc = position_of(f, "sigmadc");
    nu_c = position_of(f, "nuc");
    s = position_of(f, "s");
    eps_inf = position_of(f, "epsinf");
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        delta_eps[k] = position_of(f, "Deltaeps" + n);
        alpha_hn[k] = position_of(f, "alphaHN" + n);
        beta_hn[k] = position_of(f, "betaHN" + n);
        tau_hn[k] = position_of(f, "tauHN" + n);
    }
    tau_d = position_of(f, "tauD");
}

}  // namespace zavo_host
