#include "inputs.h"

#include <cmath>

#include "default_bounds.h"
#include "errors.h"
#include "input_file.h"
#include "parameter_file.h"
#include "result_file.h"
#include "sha256.h"

namespace zavo_host {

namespace {

// `parameters` resolved against `function`; a name unknown to it is looked up
// in the plug-in's other functions for the message.
ParameterSetup resolve(const ParameterFile &parameters, const FunctionInfo &function,
                       const Plugin &plugin) {
    // The first attempt goes without the catalogue, so a correct file never causes the plug-in's
    // other functions to be listed; the second is made for its fuller message.
    Expected<ParameterSetup> setup = resolve_parameters(parameters, function);
    if (!setup) {
        // the other functions are asked for only when a name is unknown
        setup = resolve_parameters(parameters, function, plugin.catalogue());
        throw HostError(setup.error());
    }
    return setup.value();
}

ParameterFile parse_parameter_file(const std::string &text, const std::string &path) {
    Expected<ParameterFile> file = read_parameter_file(text, path);
    if (!file) throw HostError(file.error());
    return file.value();
}

}  // namespace

ParameterSetup load_parameters(const std::string &path, const FunctionInfo &function,
                               const Plugin &plugin, std::optional<std::size_t> entry,
                               std::optional<ResultSettings> *recorded) {
    if (path.empty()) return resolve(ParameterFile{}, function, plugin);
    return parameters_from_text(read_whole_file(path), path, function, plugin, entry, recorded);
}

ParameterSetup parameters_from_text(const std::string &text, const std::string &path,
                                    const FunctionInfo &function, const Plugin &plugin,
                                    std::optional<std::size_t> entry,
                                    std::optional<ResultSettings> *recorded) {
    if (!is_result_file(text)) {
        if (entry)
            throw UsageError("--entry " + std::to_string(*entry) + ": " + path +
                             " is not a result file");
        return resolve(parse_parameter_file(text, path), function, plugin);
    }
    Expected<ResultStart> start = read_result_start(text, path, entry.value_or(0));
    if (!start) throw HostError(start.error());
    if (!start.value().function.empty() && start.value().function != function.name)
        throw HostError(path + ": fit entry " + std::to_string(entry.value_or(0)) +
                        " is a fit of " + start.value().function + ", not of " + function.name);
    // a side the fit had no bound on stays without one where the name
    // implies one (the file removed it); where the name has none either,
    // it is the name's, as it was
    if (recorded != nullptr) *recorded = start.value().settings;
    ParameterFile parameters = std::move(start).value().parameters;
    for (ParameterEntry &e : parameters.entries)
        if (const ParameterInfo *p = find_parameter(function, e.name)) {
            const Bounds name = default_bounds(*p);
            e.no_min = e.no_min && std::isfinite(name.min);
            e.no_max = e.no_max && std::isfinite(name.max);
        }
    return resolve(parameters, function, plugin);
}

ParameterOverrides load_parameter_overrides(const std::string &path, const FunctionInfo &function,
                                            const Plugin &plugin) {
    if (!path.empty())
        return parameter_overrides_from_text(read_whole_file(path), path, function, plugin);
    ParameterOverrides overrides;
    // One flag for each parameter, all false: with no file, no parameter is marked as set by the
    // user.
    overrides.named.assign(function.parameters.size(), false);
    overrides.setup = resolve(ParameterFile{}, function, plugin);
    return overrides;
}

ParameterOverrides parameter_overrides_from_text(const std::string &text, const std::string &name,
                                                 const FunctionInfo &function,
                                                 const Plugin &plugin) {
    // a result file names every parameter, so none would be left to the estimates
    if (is_result_file(text))
        throw HostError(name +
                        ": a result file, not a parameter file of settings to keep beside the "
                        "estimates (a result file starts a fit of the model it holds)");
    ParameterOverrides overrides;
    overrides.named.assign(function.parameters.size(), false);
    const ParameterFile file = parse_parameter_file(text, name);
    Expected<ParameterSetup> setup = resolve_beside_estimates(file, function);
    if (!setup) {
        // the other functions are asked for only when a name is unknown
        setup = resolve_beside_estimates(file, function, plugin.catalogue());
        throw HostError(setup.error());
    }
    overrides.setup = std::move(setup).value();
    for (const ParameterEntry &entry : file.entries)
        overrides.named[static_cast<std::size_t>(find_parameter(function, entry.name)->position)] =
            true;
    return overrides;
}

Spectrum load_spectrum(const std::string &path, const DataOptions &options, std::string *sha256) {
    const std::string bytes = read_whole_file(path);
    Expected<Spectrum> spectrum = read_spectrum(bytes, path, options);
    if (!spectrum) throw HostError(spectrum.error());
    // Taken from the same bytes that were parsed, so it matches the spectrum even if the file
    // changes later; after a parse error it is left unset.
    if (sha256 != nullptr) *sha256 = sha256_hex(bytes);
    return std::move(spectrum).value();
}

}  // namespace zavo_host
