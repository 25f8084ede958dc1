// zavo eval FUNCTION --freq START:STOP:N: the model at log-spaced
// frequencies, as CSV.
#include <iostream>
#include <memory>

#include "commands.h"
#include "csv_writer.h"
#include "frequency_range.h"
#include "inputs.h"
#include "output_file.h"
#include "output_paths.h"
#include "plugin.h"

namespace zavo_host {
namespace {

struct EvalOptions {
    std::string plugin;
    std::string function;
    std::string params;             // empty: every parameter at its default
    std::string freq;               // START:STOP:N
    std::string out;                // empty: stdout
    std::vector<std::string> with;  // "sigma", "modulus"
};

int run_eval(const EvalOptions &options, const CommonOptions &common) {
    ModelColumns columns;
    for (const std::string &w : options.with) {
        columns.sigma = columns.sigma || w == "sigma";
        columns.modulus = columns.modulus || w == "modulus";
    }
    const std::vector<double> frequency = log_spaced(parse_frequency_range(options.freq).value());
    const std::string plugin_file = plugin_path(options.plugin, common);
    std::vector<NamedPath> reads = {{"--plugin", plugin_file}};
    if (!options.params.empty()) reads.push_back({"--params", options.params});
    if (!options.out.empty()) check_outputs(reads, {{"--out", options.out}});
    const Plugin plugin(plugin_file);
    const FunctionInfo function = plugin.find(options.function);
    const ParameterSetup setup = load_parameters(options.params, function, plugin);
    const std::vector<double> model = evaluate(plugin, function, frequency, values_of(setup));
    auto produce = [&](std::ostream &out) { write_model_csv(out, frequency, model, columns); };
    // a failed write to standard output is the program's to report, as for
    // every command (main.cpp)
    if (options.out.empty() || options.out == "-") {
        produce(std::cout);
    } else {
        write_file_atomically(options.out, produce);
    }
    return kExitOk;
}

// --freq's validator: the parser's own message.
const CLI::Validator kFrequencyRange(
    [](std::string &text) -> std::string {
        const Expected<FrequencyRange> range = parse_frequency_range(text);
        // CLI11 takes an empty string as acceptance and any other text as the error to show.
        return range ? std::string() : range.error().message;
    },
    "START:STOP:N");

}  // namespace

Command add_eval_command(CLI::App &app, const CommonOptions &common) {
    auto options = std::make_shared<EvalOptions>();
    CLI::App *eval = app.add_subcommand("eval", "The model at log-spaced frequencies, as CSV");
    add_plugin_option(eval, options->plugin);
    eval->add_option("FUNCTION", options->function, "index or name")->required();
    eval->add_option("--params", options->params,
                     "parameter file (JSON), or a result file, whose first entry's fitted values "
                     "are evaluated; default: the descriptor's defaults")
        ->check(input_name());
    eval->add_option("--freq", options->freq, "START:STOP:N, N frequencies in Hz, log-spaced")
        ->required()
        ->check(kFrequencyRange);
    eval->add_option("--out", options->out, "output CSV; - or none: standard output")
        ->check(output_name());
    eval->add_option(
            "--with", options->with,
            "further columns: sigma (complex conductivity, S/cm), modulus (electric modulus)")
        ->delimiter(',')
        ->check(CLI::IsMember({"sigma", "modulus"}));
    return {eval, [options, &common] { return run_eval(*options, common); }};
}

}  // namespace zavo_host
