/*
 * Converts weightings to names and back through one table, so that the spelling written is also
 * the one parsed.
 */
#include "weighting.h"

namespace zavo_host {
namespace {

struct Named {
    Weighting weighting;
    const char *name;
};

// Rows keep the enum's order, which weighting_names() returns; a weighting without a row would
// print as "?".
constexpr Named kWeightings[] = {
    {Weighting::log, "log"},
    {Weighting::proportional, "proportional"},
    {Weighting::unit, "unit"},
    {Weighting::modulus, "modulus"},
};

}  // namespace

const char *weighting_name(Weighting weighting) {
    for (const Named &w : kWeightings)
        if (w.weighting == weighting) return w.name;
    return "?";
}

std::optional<Weighting> parse_weighting(const std::string &name) {
    for (const Named &w : kWeightings)
        if (name == w.name) return w.weighting;
    // The match is exact, so "Log" ends here.
    return std::nullopt;
}

std::vector<std::string> weighting_names() {
    std::vector<std::string> names;
    for (const Named &w : kWeightings) names.emplace_back(w.name);
    return names;
}

}  // namespace zavo_host
