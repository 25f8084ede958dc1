#include "parameter_writer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "text_format.h"

namespace zavo_host {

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
        if (std::isfinite(s.min)) entry["min"] = s.min;
        if (std::isfinite(s.max)) entry["max"] = s.max;
        entry["log"] = s.log;
        root[function.parameters[i].name] = entry;
    }
    return root.dump(2) + "\n";
}

}  // namespace zavo_host
