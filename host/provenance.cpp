#include "provenance.h"

#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "result_number.h"

namespace zavo_host {

FitProvenance provenance_of(const Plugin &plugin, std::string data_sha256,
                            std::vector<std::string> command_line, const FitWindow &window,
                            std::string program) {
    namespace fs = std::filesystem;
    return {fs::weakly_canonical(plugin.file()),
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

EntryCommandLines::EntryCommandLines(std::vector<std::string> command_line,
                                     const std::vector<std::string> &data)
    : arguments_(std::move(command_line)) {
    if (data.size() < 2) return;
    // the data files are among the arguments as they were given, in order;
    // only where no other argument is spelled as one of them is each known
    const std::unordered_set<std::string_view> paths(data.begin(), data.end());
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i < arguments_.size(); ++i)
        if (paths.count(arguments_[i]) != 0) at.push_back(i);
    if (at.size() != data.size()) return;
    for (std::size_t k = 0; k < at.size(); ++k)
        if (arguments_[at[k]] != data[k]) return;
    data_at_ = std::move(at);
    std::size_t next = 0;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (next < data_at_.size() && data_at_[next] == i) {
            kept_before_.push_back(kept_.size());
            ++next;
        } else {
            kept_.push_back(arguments_[i]);
        }
    }
}

std::vector<std::string> EntryCommandLines::of(std::size_t file) const {
    if (data_at_.empty() || file >= data_at_.size()) return arguments_;
    const auto before = kept_.begin() + static_cast<std::ptrdiff_t>(kept_before_[file]);
    std::vector<std::string> line(kept_.begin(), before);
    line.push_back(arguments_[data_at_[file]]);
    line.insert(line.end(), before, kept_.end());
    return line;
}

}  // namespace zavo_host
