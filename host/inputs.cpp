#include "inputs.h"

#include "errors.h"
#include "input_file.h"
#include "parameter_file.h"
#include "result_file.h"

namespace zavo_host {

ParameterSetup load_parameters(const std::string &path, const FunctionInfo &function, const Plugin &plugin,
                               std::optional<std::size_t> entry) {
    if (path.empty()) {
        ParameterFile none;
        return resolve_parameters(none, function).value();
    }
    const std::string text = read_whole_file(path);
    ParameterFile parameters;
    if (is_result_file(text)) {
        Expected<ResultStart> start = read_result_start(text, path, entry.value_or(0));
        if (!start) throw HostError(start.error());
        if (!start.value().function.empty() && start.value().function != function.name)
            throw HostError(path + ": fit entry " + std::to_string(entry.value_or(0)) + " is a fit of " +
                            start.value().function + ", not of " + function.name);
        parameters = start.value().parameters;
    } else {
        if (entry) throw UsageError("--entry " + std::to_string(*entry) + ": " + path + " is not a result file");
        Expected<ParameterFile> file = read_parameter_file(text, path);
        if (!file) throw HostError(file.error());
        parameters = file.value();
    }
    Expected<ParameterSetup> setup = resolve_parameters(parameters, function);
    if (!setup) {
        // the other functions are asked for only when a name is unknown
        setup = resolve_parameters(parameters, function, plugin.catalogue());
        throw HostError(setup.error());
    }
    return setup.value();
}

ParameterOverrides load_parameter_overrides(const std::string &path, const FunctionInfo &function,
                                            const Plugin &plugin) {
    ParameterOverrides overrides;
    overrides.named.assign(function.parameters.size(), false);
    overrides.setup = load_parameters(path, function, plugin);
    if (path.empty()) return overrides;
    Expected<ParameterFile> file = read_parameter_file(read_whole_file(path), path);
    if (!file) throw HostError(file.error());
    for (const ParameterEntry &entry : file.value().entries)
        overrides.named[static_cast<std::size_t>(find_parameter(function, entry.name)->position)] = true;
    return overrides;
}

Spectrum load_spectrum(const std::string &path, const DataOptions &options) {
    Expected<Spectrum> spectrum = read_spectrum(read_whole_file(path), path, options);
    if (!spectrum) throw HostError(spectrum.error());
    return std::move(spectrum).value();
}

}  // namespace zavo_host
