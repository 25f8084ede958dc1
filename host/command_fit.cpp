// zavo fit FUNCTION DATA...: fit eps' and eps'' of measured spectra, one file
// alone or several as a series.
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "auto_model.h"
#include "auto_report.h"
#include "commands.h"
#include "csv_writer.h"
#include "errors.h"
#include "fit_series.h"
#include "interrupt.h"
#include "inputs.h"
#include "output_file.h"
#include "output_paths.h"
#include "parameter_writer.h"
#include "plot.h"
#include "plugin.h"
#include "report.h"
#include "result_json.h"
#include "series_entries.h"
#include "work_pool.h"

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
    int starts = 0;  // 0: default_starts()
    int threads = 0;
    std::string differences = "forward";
    std::string loss = "none";
    double loss_scale = 1;
    bool auto_model = false;    // --auto: elements and start values from the data
    bool continuation = false;  // --continue: with --auto, each spectrum from the one before
    std::string save_start;
};

const std::map<std::string, Loss> kLosses = {
    {"none", Loss::none}, {"huber", Loss::huber}, {"soft_l1", Loss::soft_l1}, {"cauchy", Loss::cauchy}};
const std::map<std::string, Differences> kDifferences = {{"forward", Differences::forward},
                                                         {"central", Differences::central}};

// A finite number above 0.
const CLI::Validator &positive_number() {
    static const CLI::Validator validator(
        [](std::string &text) -> std::string {
            char *end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(value > 0) || !std::isfinite(value))
                return "expected a positive number, got '" + text + "'";
            return "";
        },
        "POSITIVE");
    return validator;
}


// --auto: every spectrum's candidates fitted and one chosen (auto_model.h).
int run_fit_auto(const FitCommandOptions &options, const Plugin &plugin, const FunctionInfo &function,
                 const FitOptions &fit_options, const DataOptions &data_options, std::ostream &report,
                 const std::vector<std::string> &curves, const std::vector<std::string> &starts) {
    const ParameterOverrides overrides = load_parameter_overrides(options.params, function, plugin);
    std::vector<Spectrum> spectra;
    for (const std::string &path : options.data) {
        spectra.push_back(load_spectrum(path, data_options));
        if (std::optional<InputError> error = check_fittable(spectra.back(), overrides.setup, fit_options.weighting))
            throw HostError(*error);
    }
    const int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<AutoFit> autos =
        fit_auto_series(plugin, function, spectra, &overrides, fit_options, jobs, options.continuation);
    std::vector<FitResult> fits;
    std::vector<AutoSummary> summaries;
    for (const AutoFit &a : autos) {
        fits.push_back(a.best().fit);
        summaries.push_back(auto_summary(a));
        report << fit_report(function, a.best().start, a.best().fit) << candidates_report(a) << "\n";
    }
    if (fits.size() > 1) report << series_report(function, fits) << "\n";
    report.flush();

    std::vector<std::unique_ptr<OutputFile>> outputs;
    if (!options.plot.empty()) {
        outputs.push_back(std::make_unique<OutputFile>(options.plot));
        write_plot(*outputs.back(), fit_panels(plugin, function, spectra, fits));
    }
    if (!options.out.empty()) {
        outputs.push_back(std::make_unique<OutputFile>(options.out));
        outputs.back()->write(results_to_json(function, fit_options.weighting, fits, summaries));
    }
    for (std::size_t i = 0; i < fits.size(); ++i) {
        if (!curves.empty()) {
            outputs.push_back(std::make_unique<OutputFile>(curves[i]));
            const std::vector<double> model = evaluate(plugin, function, spectra[i].frequency, fits[i].values);
            outputs.back()->write([&](std::ostream &out) { write_model_csv(out, spectra[i].frequency, model); });
        }
        if (!starts.empty()) {
            outputs.push_back(std::make_unique<OutputFile>(starts[i]));
            outputs.back()->write(parameter_file_text(function, autos[i].best().start));
        }
    }
    for (auto &output : outputs) output->commit();
    int status = kExitOk;
    for (const FitResult &fit : fits) {
        if (fit.converged) continue;
        std::cerr << "zavo: warning: the fit of " << fit.data << " did not converge: " << fit.solver_message << "\n";
        status = kExitNotConverged;
    }
    return status;
}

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
    fit_options.starts = options.starts;
    fit_options.threads = options.threads;
    fit_options.differences = kDifferences.at(options.differences);
    fit_options.loss = kLosses.at(options.loss);
    fit_options.loss_scale = options.loss_scale;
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
    const std::vector<std::string> starts =
        options.save_start.empty() ? std::vector<std::string>() : curve_paths(options.save_start, options.data);
    for (const std::string &path : starts) writes.push_back({"--save-start", path});
    check_outputs(reads, writes);
    // with an output on standard output, the report goes to standard error
    std::ostream &report = options.out == "-" || options.curve == "-" ? std::cerr : std::cout;

    const Plugin plugin(plugin_file);
    const FunctionInfo function = plugin.find(options.function);
    if (options.auto_model)
        return run_fit_auto(options, plugin, function, fit_options, data_options, report, curves, starts);
    if (options.params.empty()) throw UsageError("--params is required without --auto");
    if (options.continuation || !options.save_start.empty())
        throw UsageError(std::string(options.continuation ? "--continue" : "--save-start") + " needs --auto");
    const ParameterSetup setup = load_parameters(options.params, function, plugin);

    // a file that cannot be read becomes an entry with its error, as one
    // that cannot be fitted does, while the others go on
    // (read on as many threads as the jobs, in the order of the files)
    std::vector<Spectrum> all_spectra(options.data.size());
    std::vector<std::string> read_errors(options.data.size());
    std::vector<std::exception_ptr> faults(options.data.size());
    WorkPool readers(std::max(1, std::min(options.jobs, static_cast<int>(options.data.size()))));
    readers.run(options.data.size(), [&](std::size_t i) {
        try {
            all_spectra[i] = load_spectrum(options.data[i], data_options);
        } catch (const HostError &e) {
            all_spectra[i].file = options.data[i];
            read_errors[i] = e.what();
        } catch (...) {
            faults[i] = std::current_exception();  // not bad input: the one error path
        }
    });
    for (const std::exception_ptr &fault : faults)
        if (fault) std::rethrow_exception(fault);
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
        outputs.back()->write(with_failed_entries(
            results_to_json(function, fit_options.weighting, fits, {}, std::max(1, options.jobs)), series));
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
    fit->add_option("--params", options->params,
                    "parameter file (JSON): start values, vary, bounds; required without --auto");
    fit->add_flag("--auto", options->auto_model,
                  "choose the elements and start values from the data; a parameter file's settings are kept");
    fit->add_flag("--continue", options->continuation,
                  "with --auto, fit each later spectrum with the model and values chosen for the one before");
    fit->add_option("--save-start", options->save_start,
                    "with --auto, write the chosen model's start values as a parameter file (JSON)");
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
    fit->add_option("--max-iterations", options->max_iterations, "iterations of the solver, per start")
        ->capture_default_str()
        ->check(positive_integer());
    fit->add_option("--starts", options->starts,
                    "local fits per spectrum: the start values and N - 1 quasi-random starts around them "
                    "(a decade either way on a log scale), the lowest chi2 kept; default: 1 with up to 3 "
                    "varied parameters, else 16")
        ->check(positive_integer());
    fit->add_option("--threads", options->threads,
                    "threads of one fit (its starts, or one start's Jacobian columns); default: one per core")
        ->check(positive_integer());
    fit->add_option("--differences", options->differences, "finite differences of the Jacobian")
        ->capture_default_str()
        ->check(CLI::IsMember({"forward", "central"}));
    fit->add_option("--loss", options->loss, "robust loss of the squared residuals, with --loss-scale")
        ->capture_default_str()
        ->check(CLI::IsMember({"none", "huber", "soft_l1", "cauchy"}));
    fit->add_option("--loss-scale", options->loss_scale,
                    "the residual at which the robust loss turns (log weighting: 0.01 is 2.3 %)")
        ->capture_default_str()
        ->check(positive_number());
    return {fit, [options, &common] { return run_fit(*options, common); }};
}

}  // namespace zavo_host
