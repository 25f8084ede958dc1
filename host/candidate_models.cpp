/*
 * Turns a spectrum's estimates into the list of element sets worth fitting. The estimated model
 * comes first and the loops then vary each kind of element around it, skipping that first one when
 * they meet it again.
 */
#include "candidate_models.h"

#include <algorithm>

namespace zavo_host {

ModelElements estimated_model(const FunctionInfo &function, const SpectrumEstimates &e) {
    ModelElements m;
    for (const RelaxationEstimate &r : e.relaxations)
        if (r.in_window) ++m.hn;
    m.hn = std::min(m.hn, 3);
    m.drc = std::min(static_cast<int>(e.drc.size()), 2);
    m.udr = e.conduction.plateau && e.conduction.udr;
    (void)function;
    return m;
}

std::vector<ModelElements> candidate_models(const FunctionInfo &function,
                                            const SpectrumEstimates &e) {
    const ModelElements first = estimated_model(function, e);
    const ElementPositions at(function);
    std::vector<ModelElements> out = {first};
    // With 3 estimated terms this runs from 1 to 3, with 1 from 0 to 3.
    const int hn_lo = std::max(0, first.hn - 2), hn_hi = 3;
    // a DRC element only where the estimates saw a step or eps' rises at the
    // low end; an estimated one may also be left out
    const int drc_lo = std::max(0, first.drc - 1);
    // One estimated step gives 0 to 2 DRC elements, two give 1 to 2, and none gives 0, or 0 to 1
    // with a low-frequency rise.
    const int drc_hi = first.drc > 0 ? std::min(2, first.drc + 1) : (e.low_frequency_rise ? 1 : 0);
    const bool udr_choices = e.conduction.plateau;
    const bool dyre_choices = at.has_dyre() && e.conduction.plateau;
    for (int hn = hn_lo; hn <= hn_hi; ++hn)
        for (int drc = drc_lo; drc <= drc_hi; ++drc)
            for (int udr = 0; udr <= (udr_choices ? 1 : 0); ++udr)
                for (int dyre = 0; dyre <= (dyre_choices ? 1 : 0); ++dyre) {
                    ModelElements m{hn, drc, udr == 1, dyre == 1};
                    // A model without elements is pointless once a relaxation was seen, even one
                    // beyond the edge. The estimated model, already in the list, is not put to
                    // this test.
                    if (hn == 0 && drc == 0 && !m.udr && !m.dyre && !e.relaxations.empty())
                        continue;
                    if (!same_elements(m, first)) out.push_back(m);
                }
    return out;
}

}  // namespace zavo_host
