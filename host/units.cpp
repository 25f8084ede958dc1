#include "units.h"

namespace zavo_host {

std::string parameter_unit(const ParameterInfo &parameter) {
    const std::string &d = parameter.description;
    // "DC conductivity (1/Ωcm)": the description's own unit
    if (!d.empty() && d.back() == ')') {
        const std::size_t open = d.rfind('(');
        if (open != std::string::npos && open + 2 < d.size())
            return d.substr(open + 1, d.size() - open - 2);
    }
    const std::string &n = parameter.name;
    auto starts = [&](const char *prefix) { return n.rfind(prefix, 0) == 0; };
    // the series resistivity and capacity of a distributed RC element, per
    // cm of the sample as its resistivity is
    if (starts("R")) return "Ω·cm";
    if (starts("C")) return "F/cm";
    if (starts("σ")) return "S/cm";
    if (starts("τ")) return "s";
    if (starts("ν")) return "Hz";
    return "";
}

}  // namespace zavo_host
