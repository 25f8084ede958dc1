#include "provenance.h"

#include <cmath>

namespace zavo_host {

void add_provenance(nlohmann::ordered_json &entry, const FunctionInfo &function,
                    const FitProvenance &provenance) {
    using Json = nlohmann::ordered_json;
    entry["function"] = {{"index", function.index}, {"name", function.name}};
    entry["plugin"] = {{"path", provenance.plugin_path},
                       {"package", provenance.package_name},
                       {"function_version", function.version}};
    entry["data_sha256"] = provenance.data_sha256;
    entry["command_line"] = provenance.command_line;
    const FitWindow &w = provenance.window;
    // as every number of the result file: one that is not finite as a string
    entry["window"] = {{"fmin", w.min}, {"fmax", std::isfinite(w.max) ? Json(w.max) : Json("inf")}};
    entry["host"] = {{"program", provenance.program}, {"version", provenance.host_version}};
}

}  // namespace zavo_host
