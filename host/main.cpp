// zavo: the reference host.  Lists, describes and evaluates the functions of
// a fit-function plug-in and fits measured dielectric spectra with them.
#include <CLI/CLI.hpp>

#include <iostream>

#include "commands.h"
#include "errors.h"
#include "plugin.h"

using namespace zavo_host;

int main(int argc, char **argv) {
    CLI::App app{"Reference host of fit-function plug-ins for dielectric spectroscopy:\n"
                 "describe, evaluate and fit spectra through the plug-in interface.",
                 "zavo"};
    app.require_subcommand(1);
    const std::string default_plugin = default_plugin_path();
    auto add_plugin = [&](CLI::App *command, std::string &target) {
        target = default_plugin;
        command->add_option("--plugin", target, "the plug-in library")->capture_default_str();
    };

    std::string list_plugin;
    CLI::App *list = app.add_subcommand("list", "The package name and its functions");
    add_plugin(list, list_plugin);

    std::string describe_plugin, describe_function;
    CLI::App *describe = app.add_subcommand("describe", "A function's descriptor and parameter table");
    add_plugin(describe, describe_plugin);
    describe->add_option("FUNCTION", describe_function, "index or name")->required();

    EvalOptions eval_options;
    CLI::App *eval = app.add_subcommand("eval", "The model at log-spaced frequencies, as CSV");
    add_plugin(eval, eval_options.plugin);
    eval->add_option("FUNCTION", eval_options.function, "index or name")->required();
    eval->add_option("--params", eval_options.params, "parameter file (JSON); default: the descriptor's defaults");
    eval->add_option("--freq", eval_options.freq, "START:STOP:N, N frequencies in Hz, log-spaced")->required();
    eval->add_option("--out", eval_options.out, "output CSV (default: stdout)");
    eval->add_option("--with", eval_options.with,
                     "further columns: sigma (complex conductivity, S/cm), modulus (electric modulus)")
        ->delimiter(',');

    FitCommandOptions fit_options;
    CLI::App *fit = app.add_subcommand(
        "fit", "Fit eps' and eps'' of measured spectra; several files are fitted as a series");
    add_plugin(fit, fit_options.plugin);
    fit->add_option("FUNCTION", fit_options.function, "index or name")->required();
    fit->add_option("DATA", fit_options.data, "data files (CSV or TSV: frequency in Hz, eps', eps'')")
        ->required();
    fit->add_option("--params", fit_options.params, "parameter file (JSON): start values, vary, bounds")
        ->required();
    fit->add_option("--out", fit_options.out, "result file (JSON)");
    fit->add_option("--curve", fit_options.curve,
                    "the fitted model at the data frequencies (CSV); for several files the data "
                    "file's stem is added to the name");
    fit->add_option("--plot", fit_options.plot, "plot of data and fit (.png, .svg or .pdf)");
    fit->add_option("--view", fit_options.view, "what the plot shows: eps, sigma, modulus, tand or cole")
        ->capture_default_str()
        ->check(CLI::IsMember({"eps", "sigma", "modulus", "tand", "cole"}));
    fit->add_option("--weight", fit_options.weight, "residuals: log, proportional, unit or modulus")
        ->capture_default_str();
    fit->add_option("--jobs", fit_options.jobs,
                    "fit the files independently, N at a time, each from the parameter file")
        ->check(CLI::PositiveNumber);
    fit->add_option("--columns", fit_options.columns,
                    "the columns of frequency, eps', eps'' (numbers from 1 or header names)")
        ->delimiter(',');
    fit->add_flag("--sigma-si", fit_options.sigma_si,
                  "the third column is the real conductivity in S/m, converted to eps''");
    fit->add_option("--max-iterations", fit_options.max_iterations, "iterations of the solver")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return kExitUsage;
    }

    try {
        if (*list) return run_list(list_plugin);
        if (*describe) return run_describe(describe_plugin, describe_function);
        if (*eval) return run_eval(eval_options);
        if (*fit) return run_fit(fit_options);
    } catch (const HostError &e) {
        std::cerr << "zavo: " << e.what() << "\n";
        return kExitError;
    } catch (const std::exception &e) {
        std::cerr << "zavo: error: " << e.what() << "\n";
        return kExitError;
    }
    return kExitUsage;
}
