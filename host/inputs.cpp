#include "inputs.h"

#include "errors.h"
#include "input_file.h"
#include "parameter_file.h"

namespace zavo_host {

ParameterSetup load_parameters(const std::string &path, const FunctionInfo &function, const Plugin &plugin) {
    if (path.empty()) {
        ParameterFile none;
        return resolve_parameters(none, function).value();
    }
    Expected<ParameterFile> file = read_parameter_file(read_whole_file(path), path);
    if (!file) throw HostError(file.error());
    Expected<ParameterSetup> setup = resolve_parameters(file.value(), function);
    if (!setup) {
        // the other functions are asked for only when a name is unknown
        setup = resolve_parameters(file.value(), function, plugin.catalogue());
        throw HostError(setup.error());
    }
    return setup.value();
}

Spectrum load_spectrum(const std::string &path, const DataOptions &options) {
    Expected<Spectrum> spectrum = read_spectrum(read_whole_file(path), path, options);
    if (!spectrum) throw HostError(spectrum.error());
    return std::move(spectrum).value();
}

}  // namespace zavo_host
