#include "parameter_writer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "default_bounds.h"
#include "errors.h"
#include "text_format.h"

namespace zavo_host {
namespace {

// One side of a varied parameter's box as the file gives it back: an open
// side is the one the name implies (a file's bounds are closed), so it is
// left out and the name gives it again; a side removed where the name has
// one is null, which removes it again.
void put_bound(nlohmann::ordered_json &entry, const char *key, double bound, bool open,
               double name_bound) {
    if (open) return;
    if (std::isfinite(bound)) entry[key] = bound;
    else if (std::isfinite(name_bound)) entry[key] = nullptr;
}

}  // namespace

std::string parameter_file_text(const FunctionInfo &function, const ParameterSetup &setup) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < setup.size(); ++i) {
        const ParameterSetting &s = setup[i];
        // a fixed default is what an unnamed parameter gets anyway
        if (!s.vary && s.value == function.parameters[i].default_value) continue;
        // JSON has no such number, and null would be no start
        if (!std::isfinite(s.value))
            throw HostError("the start value of " + function.parameters[i].name + " is " +
                            format_number("%g", s.value) + ", which a parameter file cannot hold");
        nlohmann::ordered_json entry;
        entry["value"] = s.value;
        entry["vary"] = s.vary;
        const Bounds name = default_bounds(function.parameters[i]);
        put_bound(entry, "min", s.min, s.min_open, name.min);
        put_bound(entry, "max", s.max, s.max_open, name.max);
        entry["log"] = s.log;
        root[function.parameters[i].name] = entry;
    }
    return root.dump(2) + "\n";
}

}  // namespace zavo_host
