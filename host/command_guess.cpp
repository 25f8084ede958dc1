// zavo guess FUNCTION DATA: the estimates of a spectrum, the elements they
// suggest and that model's start values, without fitting.
#include <cmath>
#include <iostream>
#include <memory>

#include "auto_model.h"
#include "auto_report.h"
#include "commands.h"
#include "errors.h"
#include "input_options.h"
#include "inputs.h"
#include "output_file.h"
#include "output_paths.h"
#include "parameter_writer.h"
#include "plugin.h"
#include "text_format.h"

namespace zavo_host {
namespace {

// FUNCTION, DATA, --plugin, --params, --columns and --sigma-si, and:
struct GuessOptions : InputArguments {
    std::string save_start;
};

int run_guess(const GuessOptions &options, const CommonOptions &common) {
    const DataOptions data_options = data_options_of(options);
    // the start file may replace no input, and must be writable, before any work
    const std::string plugin_file = plugin_path(options.plugin, common);
    if (!options.save_start.empty())
        check_outputs({{"data file", options.data.front()},
                       {"--params", options.params},
                       {"--plugin", plugin_file}},
                      {{"--save-start", options.save_start}});
    const Plugin plugin(plugin_file);
    const FunctionInfo function = plugin.find(options.function);
    const ParameterOverrides overrides = load_parameter_overrides(options.params, function, plugin);
    // a start no fit would take is no start to write
    refuse_start_outside_bounds(overrides.setup);
    const Spectrum spectrum = load_spectrum(options.data.front(), data_options);
    const SpectrumEstimates estimates = estimate_spectrum(spectrum);
    const ModelElements elements =
        as_parameter_file_says(function, &overrides, estimated_model(function, estimates));
    const ParameterSetup start =
        start_from_estimates(function, spectrum, estimates, elements, &overrides);
    // with the start file on standard output, the report goes to standard error
    std::ostream &report = options.save_start == "-" ? std::cerr : std::cout;
    report << "== " << spectrum.file << ": " << function.name << ", estimates\n"
           << estimates_report(function, estimates, elements, start);
    report.flush();
    // a start that is not a number is no start (spectra at absurd
    // frequencies, such as subnormal ones, give a NaN conductivity)
    for (std::size_t i = 0; i < start.size(); ++i)
        if (!std::isfinite(start[i].value))
            throw HostError(spectrum.file + ": the estimates give no start value for " +
                            function.parameters[i].name + " (" +
                            format_number("%g", start[i].value) + ")");
    if (!options.save_start.empty())
        write_file_atomically(options.save_start, parameter_file_text(function, start));
    return kExitOk;
}

}  // namespace

Command add_guess_command(CLI::App &app, const CommonOptions &common) {
    auto options = std::make_shared<GuessOptions>();
    CLI::App *guess = app.add_subcommand(
        "guess",
        "Estimates of a spectrum, the elements they suggest and start values, without fitting");
    add_input_options(guess, *options, DataFiles::one,
                      "parameter file (JSON) whose settings override the estimates");
    guess
        ->add_option("--save-start", options->save_start,
                     "write the start values as a parameter file (JSON; - for standard "
                     "output, the estimates then on standard error)")
        ->check(output_name());
    add_data_format_options(guess, *options);
    return {guess, [options, &common] { return run_guess(*options, common); }};
}

}  // namespace zavo_host
