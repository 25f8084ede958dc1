/*
 * Combines the switches of each element into on, off or nothing, then uses that to test a model,
 * to build the least one, or to adjust a given one. A model keeps hn and drc as counts, so element
 * k is present exactly when the count exceeds k. Without overrides nothing is forced, and a model
 * passes through unchanged.
 */
#include "element_switches.h"

#include <algorithm>
#include <initializer_list>

namespace zavo_host {
namespace {

// What a parameter file says of an element: on (a switch named with a
// value other than 0, or varied), off (named, fixed at 0), or nothing.
enum class Forced { none, on, off };

Forced forced(const ParameterOverrides *o, std::initializer_list<int> switches) {
    if (o == nullptr) return Forced::none;
    Forced f = Forced::none;
    for (int pos : switches) {
        if (pos < 0 || !o->named[static_cast<std::size_t>(pos)]) continue;
        const ParameterSetting &s = o->setup[static_cast<std::size_t>(pos)];
        // One switch that is on settles the element; off stands only if no named switch is on.
        if (s.vary || s.value != 0) return Forced::on;
        f = Forced::off;
    }
    return f;
}

}  // namespace

bool allowed_by(const FunctionInfo &function, const ParameterOverrides *o, const ModelElements &m) {
    const ElementPositions at(function);
    for (int k = 0; k < 3; ++k) {
        const Forced f = forced(o, {at.delta_eps[k], at.tau_hn[k]});
        // With m.hn = 2, elements 0 and 1 are present: on at k = 2 refuses the model, and so does
        // off at k = 1.
        if ((f == Forced::on && m.hn <= k) || (f == Forced::off && m.hn > k)) return false;
    }
    for (int k = 0; k < 2; ++k) {
        const Forced f = forced(o, {at.R[k]});
        if ((f == Forced::on && m.drc <= k) || (f == Forced::off && m.drc > k)) return false;
    }
    const Forced udr = forced(o, {at.s, at.nu_c}), dyre = forced(o, {at.tau_d});
    if ((udr == Forced::on && !m.udr) || (udr == Forced::off && m.udr)) return false;
    if ((dyre == Forced::on && !m.dyre) || (dyre == Forced::off && m.dyre)) return false;
    return true;
}

ModelElements least_allowed(const FunctionInfo &function, const ParameterOverrides *o) {
    const ElementPositions at(function);
    ModelElements m;
    // The highest k switched on sets the count: on at k = 2 alone gives 3.
    for (int k = 0; k < 3; ++k)
        if (forced(o, {at.delta_eps[k], at.tau_hn[k]}) == Forced::on) m.hn = k + 1;
    for (int k = 0; k < 2; ++k)
        if (forced(o, {at.R[k]}) == Forced::on) m.drc = k + 1;
    m.udr = forced(o, {at.s, at.nu_c}) == Forced::on;
    m.dyre = forced(o, {at.tau_d}) == Forced::on;
    return m;
}

ModelElements as_parameter_file_says(const FunctionInfo &function, const ParameterOverrides *o,
                                     ModelElements m) {
    const ElementPositions at(function);
    const ModelElements least = least_allowed(function, o);
    m.hn = std::max(m.hn, least.hn);
    m.drc = std::max(m.drc, least.drc);
    // Off is applied after on and caps the count: from 3, off at k = 1 leaves 1, so element 2 goes
    // too.
    for (int k = 0; k < 3; ++k)
        if (forced(o, {at.delta_eps[k], at.tau_hn[k]}) == Forced::off) m.hn = std::min(m.hn, k);
    for (int k = 0; k < 2; ++k)
        if (forced(o, {at.R[k]}) == Forced::off) m.drc = std::min(m.drc, k);
    const Forced udr = forced(o, {at.s, at.nu_c}), dyre = forced(o, {at.tau_d});
    if (udr != Forced::none) m.udr = udr == Forced::on;
    if (dyre != Forced::none) m.dyre = dyre == Forced::on;
    return m;
}

}  // namespace zavo_host
