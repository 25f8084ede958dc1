/*
 * Gathers how a fit was made into one record and later writes it into a JSON result entry. The
 * function's index, name and version come from its descriptor at writing time, not from the
 * record.
 */
#include "provenance.h"

#include <filesystem>
#include <utility>

#include "result_number.h"

namespace zavo_host {

FitProvenance provenance_of(const Plugin &plugin, std::string data_sha256,
                            std::vector<std::string> command_line, const FitWindow &window,
                            std::string program) {
    namespace fs = std::filesystem;
    // The values follow the order of FitProvenance's fields. A relative plug-in path is resolved
    // against the current directory at this moment, so call this before changing directory.
    return {fs::weakly_canonical(fs::absolute(plugin.path())),
            plugin.package_name(),
            std::move(data_sha256),
            std::move(command_line),
            ZAVO_VERSION,
            window,
            std::move(program)};
}

void add_provenance(nlohmann::ordered_json &entry, const FunctionInfo &function,
                    const FitProvenance &provenance) {
    entry["function"] = {{"index", function.index}, {"name", function.name}};
    entry["plugin"] = {{"path", provenance.plugin_path},
                       {"package", provenance.package_name},
                       {"function_version", function.version}};
    entry["data_sha256"] = provenance.data_sha256;
    entry["command_line"] = provenance.command_line;
    const FitWindow &w = provenance.window;
    // JSON has no infinity, so the limits pass through result_number and are not stored as plain
    // doubles.
    entry["window"] = {{"fmin", result_number(w.min)}, {"fmax", result_number(w.max)}};
    entry["host"] = {{"program", provenance.program}, {"version", provenance.host_version}};
}

}  // namespace zavo_host
