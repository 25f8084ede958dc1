/*
 * Walks the setup and the descriptor's parameters side by side into one ordered JSON object, so
 * setup[i] must belong to function.parameters[i] and the text lists parameters in descriptor
 * order.
 */
#include "parameter_writer.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace zavo_host {

std::string parameter_file_text(const FunctionInfo &function, const ParameterSetup &setup) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < setup.size(); ++i) {
        const ParameterSetting &s = setup[i];
        // a fixed default is what an unnamed parameter gets anyway
        if (!s.vary && s.value == function.parameters[i].default_value) continue;
        nlohmann::ordered_json entry;
        entry["value"] = s.value;
        entry["vary"] = s.vary;
        // JSON has no number for infinity, so only a finite bound can be written.
        if (std::isfinite(s.min)) entry["min"] = s.min;
        if (std::isfinite(s.max)) entry["max"] = s.max;
        entry["log"] = s.log;
        root[function.parameters[i].name] = entry;
    }
    return root.dump(2) + "\n";
}

}  // namespace zavo_host
