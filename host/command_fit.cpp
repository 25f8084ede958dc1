// zavo fit FUNCTION DATA...: fit eps' and eps'' of measured spectra, one file
// alone or several as a series.
#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "csv_writer.h"
#include "errors.h"
#include "fit_series.h"
#include "interrupt.h"
#include "inputs.h"
#include "output_file.h"
#include "output_paths.h"
#include "plot.h"
#include "plugin.h"
#include "report.h"
#include "result_json.h"
#include "series_entries.h"

namespace zavo_host {
namespace {

struct FitCommandOptions {
    std::string plugin;
    std::string function;
    std::vector<std::string> data;
    std::string params;
    std::string out;
    std::string curve;
    std::string plot;
    std::string weight = "log";
    int jobs = 0;  // 0: fit the files as a series, each from the previous result
    std::vector<std::string> columns;
    bool sigma_si = false;
    int max_iterations = 200;
};

int run_fit(const FitCommandOptions &options, const CommonOptions &common) {
    // CLI11 would take a lone data file for FUNCTION and then ask for DATA
    if (options.data.empty())
        throw UsageError(options.function.empty() ? "FUNCTION is required"
                                                  : "FUNCTION and DATA are required: FUNCTION is a function's index "
                                                    "or name (see zavo list), DATA one or more data files; '" +
                                                        options.function + "' was taken for FUNCTION");
    FitOptions fit_options;
    fit_options.weighting = *parse_weighting(options.weight);
    fit_options.max_iterations = options.max_iterations;
    DataOptions data_options;
    data_options.sigma_si = options.sigma_si;
    if (!options.columns.empty())
        std::copy(options.columns.begin(), options.columns.end(), data_options.columns.begin());
    if (!options.plot.empty()) check_plot_path(options.plot);

    // no output may replace an input or another output, and each must be
    // writable where it goes, before any work is done
    const std::string plugin_file = plugin_path(options.plugin, common);
    const std::vector<std::string> curves =
        options.curve.empty() ? std::vector<std::string>() : curve_paths(options.curve, options.data);
    std::vector<NamedPath> reads, writes;
    for (const std::string &path : options.data) reads.push_back({"data file", path});
    reads.push_back({"--params", options.params});
    reads.push_back({"--plugin", plugin_file});
    if (!options.out.empty()) writes.push_back({"--out", options.out});
    for (const std::string &path : curves) writes.push_back({"--curve", path});
    if (!options.plot.empty()) writes.push_back({"--plot", options.plot});
    check_outputs(reads, writes);
    // with an output on standard output, the report goes to standard error
    std::ostream &report = options.out == "-" || options.curve == "-" ? std::cerr : std::cout;

    const Plugin plugin(plugin_file);
    const FunctionInfo function = plugin.find(options.function);
    const ParameterSetup setup = load_parameters(options.params, function, plugin);

    // a file that cannot be read becomes an entry with its error, as one
    // that cannot be fitted does, while the others go on
    std::vector<Spectrum> all_spectra;
    std::vector<std::string> read_errors;
    for (const std::string &path : options.data) {
        try {
            all_spectra.push_back(load_spectrum(path, data_options));
            read_errors.emplace_back();
        } catch (const HostError &e) {
            all_spectra.emplace_back().file = path;
            read_errors.emplace_back(e.what());
        }
    }
    // each fit's report as it ends (at the end for --jobs), each failure on stderr
    auto on_entry = [&](const SeriesEntry &e) {
        if (e.fit)
            report << fit_report(function, e.start, *e.fit) << "\n" << std::flush;
        else
            std::cerr << "zavo: error: " << e.error << "\n";
    };
    const SeriesFits series =
        fit_spectra(plugin, function, all_spectra, setup, fit_options, options.jobs, read_errors, on_entry);
    const std::vector<FitResult> &fits = series.fits;
    std::vector<Spectrum> spectra;  // those of the fits that ended
    for (std::size_t i : series.fitted) spectra.push_back(all_spectra[i]);
    if (fits.size() > 1) report << series_report(function, fits) << "\n";
    report.flush();
    if (fits.empty()) return series.interrupted ? kExitInterrupted : kExitError;

    // outputs: all prepared in temporary files, then renamed together; the
    // plot first, since PLplot ends the process on a fault of its own and
    // then only its temporary file, which its exit handler removes, exists
    std::vector<std::unique_ptr<OutputFile>> outputs;
    if (!options.plot.empty()) {
        outputs.push_back(std::make_unique<OutputFile>(options.plot));
        write_plot(*outputs.back(), fit_panels(plugin, function, spectra, fits));
    }
    if (!options.out.empty()) {
        outputs.push_back(std::make_unique<OutputFile>(options.out));
        outputs.back()->write(with_failed_entries(results_to_json(function, fit_options.weighting, fits), series));
    }
    if (!options.curve.empty())
        for (std::size_t i = 0; i < fits.size(); ++i) {
            outputs.push_back(std::make_unique<OutputFile>(curves[series.fitted[i]]));
            const std::vector<double> model = evaluate(plugin, function, spectra[i].frequency, fits[i].values);
            outputs.back()->write([&](std::ostream &out) { write_model_csv(out, spectra[i].frequency, model); });
        }
    for (auto &output : outputs) output->commit();

    int status = kExitOk;
    for (const FitResult &fit : fits) {
        if (fit.converged) continue;
        std::cerr << "zavo: warning: the fit of " << fit.data << " did not converge: " << fit.solver_message << "\n";
        status = kExitNotConverged;
    }
    if (fits.size() < series.entries.size()) status = kExitError;
    if (series.interrupted) {
        std::cerr << "zavo: error: interrupted after " << series.entries.size() << " of " << series.files
                  << " files; the " << fits.size() << " fits that ended are written\n";
        status = kExitInterrupted;
    }
    return status;
}

}  // namespace

Command add_fit_command(CLI::App &app, const CommonOptions &common) {
    auto options = std::make_shared<FitCommandOptions>();
    CLI::App *fit =
        app.add_subcommand("fit", "Fit eps' and eps'' of measured spectra; several files are fitted as a series");
    add_plugin_option(fit, options->plugin);
    fit->add_option("FUNCTION", options->function, "index or name")->required();
    // required, but checked in run_fit for a clearer message
    fit->add_option("DATA", options->data, "data files (delimited text: frequency, eps', eps'' by their header names or in this order)");
    fit->add_option("--params", options->params, "parameter file (JSON): start values, vary, bounds")->required();
    fit->add_option("--out", options->out, "result file (JSON); - for standard output");
    fit->add_option("--curve", options->curve,
                    "the fitted model at the data frequencies (CSV; - for standard output); for "
                    "several files the data file's stem is added to the name");
    fit->add_option("--plot", options->plot, "plot of data and fit (.png or .svg)");
    fit->add_option("--weight", options->weight, "residuals")
        ->capture_default_str()
        ->check(CLI::IsMember(weighting_names()));
    fit->add_option("--jobs", options->jobs, "fit the files independently, N at a time, each from the parameter file")
        ->check(positive_integer());
    fit->add_option("--columns", options->columns,
                    "the columns of frequency, eps', eps'' (numbers from 1 or header names)")
        ->delimiter(',')
        ->expected(3);
    fit->add_flag("--sigma-si", options->sigma_si,
                  "the third column is the real conductivity in S/m, converted to eps''");
    fit->add_option("--max-iterations", options->max_iterations, "iterations of the solver")
        ->capture_default_str()
        ->check(positive_integer());
    return {fit, [options, &common] { return run_fit(*options, common); }};
}

}  // namespace zavo_host
