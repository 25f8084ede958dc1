/*
 * Finds circuit elements by matching parameter names, then uses them to tell whether an element
 * acts and to switch the others off. Elements carry positions into the value vector instead of
 * names, so is_active and with_only need values laid out by ParameterInfo::position for the
 * function that circuit_elements read.
 */
#include "contributions.h"

#include <algorithm>
#include <cctype>

namespace zavo_host {
namespace {

// The digits that follow `prefix` in `name`, or "" if `name` is not prefix + digits.
std::string number_after(const std::string &name, const std::string &prefix) {
    // The strict length test makes a bare prefix no match: "R" gives "", "R12" gives "12" and "Rx"
    // gives "".
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return "";
    const std::string rest = name.substr(prefix.size());
    for (char c : rest)
        if (!std::isdigit(static_cast<unsigned char>(c))) return "";
    return rest;
}

const ParameterInfo *named(const FunctionInfo &function, const std::string &name) {
    for (const ParameterInfo &p : function.parameters)
        if (p.name == name) return &p;
    return nullptr;
}

std::size_t at(const ParameterInfo &p) { return static_cast<std::size_t>(p.position); }

}  // namespace

std::vector<CircuitElement> circuit_elements(const FunctionInfo &function) {
    std::vector<std::pair<std::size_t, CircuitElement>> found;  // first position, element
    for (const ParameterInfo &p : function.parameters) {
        if (std::string n = number_after(p.name, "R"); !n.empty()) {
            found.push_back({at(p), {"DRC" + n, {{at(p), 0.0}}, {at(p)}}});
        } else if (std::string k = number_after(p.name, "Δε"); !k.empty()) {
            // A Δε without the τHN of the same number yields no element.
            if (const ParameterInfo *tau = named(function, "τHN" + k))
                found.push_back(
                    {at(p), {"HN" + k, {{at(p), 0.0}, {at(*tau), 0.0}}, {at(p), at(*tau)}}});
        } else if (p.name == "s") {
            CircuitElement udr{"UDR", {{at(p), 0.0}}, {at(p)}};
            // νc joins needs but not off: s = 0 is enough to silence the element, yet a zero νc
            // also makes it inactive.
            if (const ParameterInfo *nu = named(function, "νc")) udr.needs.push_back(at(*nu));
            found.push_back({at(p), udr});
        } else if (p.name == "τD") {
            found.push_back({at(p), {"Dyre", {{at(p), 0.0}}, {at(p)}}});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<CircuitElement> elements;
    for (auto &f : found) elements.push_back(std::move(f.second));
    return elements;
}

bool is_active(const CircuitElement &element, const std::vector<double> &values) {
    for (std::size_t p : element.needs)
        if (!(values[p] != 0)) return false;
    return true;
}

std::vector<double> with_only(const std::vector<CircuitElement> &elements, std::size_t which,
                              std::vector<double> values) {
    // values is this function's own copy, so the caller's vector keeps its numbers. With R1 at
    // position 0 and s at 3, which = 0 sets values[3] to 0 and leaves values[0].
    for (std::size_t e = 0; e < elements.size(); ++e)
        if (e != which)
            for (const auto &[p, v] : elements[e].off) values[p] = v;
    return values;
}

}  // namespace zavo_host
