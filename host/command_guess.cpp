// zavo guess FUNCTION DATA: the estimates of a spectrum, the elements they
// suggest and that model's start values, without fitting.
#include <iostream>
#include <memory>

#include "auto_model.h"
#include "auto_report.h"
#include "commands.h"
#include "errors.h"
#include "inputs.h"
#include "output_file.h"
#include "parameter_writer.h"
#include "plugin.h"

namespace zavo_host {
namespace {

struct GuessOptions {
    std::string plugin;
    std::string function;
    std::string data;
    std::string params;
    std::string save_start;
    std::vector<std::string> columns;
    bool sigma_si = false;
};

int run_guess(const GuessOptions &options, const CommonOptions &common) {
    DataOptions data_options;
    data_options.sigma_si = options.sigma_si;
    if (!options.columns.empty())
        std::copy(options.columns.begin(), options.columns.end(), data_options.columns.begin());
    const Plugin plugin(plugin_path(options.plugin, common));
    const FunctionInfo function = plugin.find(options.function);
    const ParameterOverrides overrides = load_parameter_overrides(options.params, function, plugin);
    const Spectrum spectrum = load_spectrum(options.data, data_options);
    const SpectrumEstimates estimates = estimate_spectrum(spectrum);
    const ModelElements elements =
        as_parameter_file_says(function, &overrides, estimated_model(function, estimates));
    const ParameterSetup start =
        start_from_estimates(function, spectrum, estimates, elements, &overrides);
    std::cout << "== " << spectrum.file << ": " << function.name << ", estimates\n"
              << estimates_report(function, estimates, elements, start);
    std::cout.flush();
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
    add_plugin_option(guess, options->plugin);
    guess->add_option("FUNCTION", options->function, "index or name")->required();
    guess->add_option("DATA", options->data, "data file (CSV or TSV: frequency in Hz, eps', eps'')")
        ->required();
    guess->add_option("--params", options->params,
                      "parameter file (JSON) whose settings override the estimates");
    guess->add_option("--save-start", options->save_start,
                      "write the start values as a parameter file (JSON)");
    guess
        ->add_option("--columns", options->columns,
                     "the columns of frequency, eps', eps'' (numbers from 1 or header names)")
        ->delimiter(',')
        ->expected(3);
    guess->add_flag("--sigma-si", options->sigma_si,
                    "the third column is the real conductivity in S/m, converted to eps''");
    return {guess, [options, &common] { return run_guess(*options, common); }};
}

}  // namespace zavo_host
