// zavo fit FUNCTION DATA...: fit eps' and eps'' of measured spectra, one file
// alone or several as a series.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "auto_series.h"
#include "commands.h"
#include "errors.h"
#include "fit_engine_options.h"
#include "fit_series.h"
#include "fit_window.h"
#include "input_file.h"
#include "input_options.h"
#include "inputs.h"
#include "output_paths.h"
#include "plot_output.h"
#include "plugin.h"
#include "refit_warning.h"
#include "result_file.h"
#include "series_output.h"

namespace zavo_host {
namespace {

// FUNCTION, DATA, --plugin, --params, --columns and --sigma-si, and:
struct FitCommandOptions : InputArguments {
    std::string out;
    std::string curve;
    std::string plot;
    std::string view = "eps";
    int jobs = 0;  // 0: fit the files as a series, each from the previous result
    FitWindow window;
    std::optional<long> entry;  // of a result file given as --params, from 0
    bool quiet = false;         // no report on stdout
    bool json = false;          // the result entries on stdout instead of the report
    FitEngineArguments engine;  // --weight, --max-iterations, --starts, ...
    bool auto_model = false;    // --auto: elements and start values from the data
    bool continuation = false;  // --continue: with --auto, each spectrum from the one before
    std::string save_start;
};

// A frequency bound of the fit window: a positive, finite number of Hz.
CLI::Validator frequency_bound() { return positive_finite("frequency in Hz", "HZ"); }

std::string hz(double f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g Hz", f);
    return text;
}

// The outputs of a series as the options ask for them.
SeriesOutputOptions series_output_options(const FitCommandOptions &options,
                                          const FitOptions &fit_options,
                                          const std::vector<std::string> &curves) {
    SeriesOutputOptions output_options;
    output_options.out = options.out;
    output_options.curves = curves;
    output_options.plot = options.plot;
    if (!options.plot.empty()) output_options.view = *parse_plot_view(options.view);
    output_options.json = options.json;
    output_options.reports = !options.quiet && !options.json;
    output_options.window = options.window;
    output_options.weighting = fit_options.weighting;
    return output_options;
}

// The threads of the first fit, started while its file is read (fit.h) and
// let go once it is.
struct ThreadsAhead {
    std::unique_ptr<FitThreadsAhead> threads;
    std::once_flag released;
    void release() {
        std::call_once(released, [this] { threads.reset(); });
    }
};

// The steps around each file's fit: each file is read when its fit is about
// to begin, and its entry written into `output` as it and those before it
// end; a file that cannot be read becomes an entry with its error, as one
// that cannot be fitted does, while the others go on; the fits see the
// points inside the window only.
SeriesSteps<SeriesPiece> series_steps(const FitCommandOptions &options,
                                      const DataOptions &data_options, SeriesOutput &output,
                                      ThreadsAhead *ahead = nullptr) {
    SeriesSteps<SeriesPiece> steps;
    steps.read = [&options, data_options, &output, ahead](std::size_t i) {
        const std::string &path = options.data[i];
        SeriesInput input;
        try {
            input.spectrum =
                load_spectrum(path, data_options, output.needs_sha256() ? &input.sha256 : nullptr);
        } catch (const HostError &e) {
            input.spectrum.file = path;
            input.error = e.what();
        } catch (const std::bad_alloc &) {
            // a file too large for the memory left: its entry says so, as a
            // fit that ran out of it does, and the others go on
            input.spectrum = Spectrum();
            input.spectrum.file = path;
            input.error = InputError{path, 0, 0, "out of memory"}.to_string();
        }
        input.fitted = windowed(input.spectrum, options.window);
        if (ahead != nullptr) ahead->release();
        if (input.error.empty() && input.fitted.size() == 0)
            input.error = path + ": " + no_point_inside(options.window);
        return input;
    };
    steps.make = [&output](SeriesEntry &&entry) { return output.make(std::move(entry)); };
    steps.take = [&output](SeriesPiece &&piece) { output.take(std::move(piece)); };
    return steps;
}

// --auto: every spectrum's candidates fitted and one chosen (auto_model.h),
// as a series whose entries are written as they end (auto_series.h).
int run_fit_auto(const FitCommandOptions &options, const Plugin &plugin,
                 const FunctionInfo &function, const FitOptions &fit_options,
                 const DataOptions &data_options, std::ostream &report,
                 const std::vector<std::string> &curves, const std::vector<std::string> &starts,
                 const CommonOptions &common) {
    const ParameterOverrides overrides = load_parameter_overrides(options.params, function, plugin);
    const int jobs = options.jobs > 0
                         ? options.jobs
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    SeriesOutputOptions output_options = series_output_options(options, fit_options, curves);
    output_options.starts = starts;
    SeriesOutput output(plugin, function, common.command_line, options.data,
                        std::move(output_options), report);
    const SeriesCounts counts =
        fit_auto_series(plugin, function, options.data.size(), overrides, fit_options, jobs,
                        options.continuation, series_steps(options, data_options, output));
    return output.finish(counts);
}

int run_fit(const FitCommandOptions &options, const CommonOptions &common) {
    require_function_and_data(options);
    // what the options alone rule out, before any file is looked at
    if (options.auto_model && options.entry)
        throw UsageError("--entry picks the start of a result file, which --auto does not take");
    if (!options.auto_model && (options.continuation || !options.save_start.empty()))
        throw UsageError(std::string(options.continuation ? "--continue" : "--save-start") +
                         " needs --auto");
    if (!options.auto_model && options.params.empty())
        throw UsageError("--params is required without --auto");
    FitOptions fit_options = fit_options_of(options.engine);
    const DataOptions data_options = data_options_of(options);
    if (!options.plot.empty()) check_plot_path(options.plot);
    if (!(options.window.min <= options.window.max))
        throw UsageError("--fmin " + hz(options.window.min) + " is above --fmax " +
                         hz(options.window.max));
    // the output given as "-", if any (check_outputs allows one at most)
    const char *on_standard_output = options.out == "-"          ? "--out"
                                     : options.curve == "-"      ? "--curve"
                                     : options.save_start == "-" ? "--save-start"
                                                                 : nullptr;
    if (options.json && on_standard_output != nullptr)
        throw UsageError("--json and " + std::string(on_standard_output) +
                         " - would both write to standard output");

    // no output may replace an input or another output, and each must be
    // writable where it goes, before any work is done
    const std::string plugin_file = plugin_path(options.plugin, common);
    const std::vector<std::string> curves = options.curve.empty()
                                                ? std::vector<std::string>()
                                                : curve_paths(options.curve, options.data);
    std::vector<NamedPath> reads, writes;
    for (const std::string &path : options.data) reads.push_back({"data file", path});
    reads.push_back({"--params", options.params});
    reads.push_back({"--plugin", plugin_file});
    if (!options.out.empty()) writes.push_back({"--out", options.out});
    for (const std::string &path : curves) writes.push_back({"--curve", path});
    if (!options.plot.empty()) writes.push_back({"--plot", options.plot});
    const std::vector<std::string> starts =
        options.save_start.empty() ? std::vector<std::string>()
                                   : curve_paths(options.save_start, options.data, "--save-start");
    for (const std::string &path : starts) writes.push_back({"--save-start", path});
    check_outputs(reads, writes);
    // with an output on standard output, the report goes to standard error
    std::ostream &report = on_standard_output != nullptr ? std::cerr : std::cout;

    const Plugin plugin(plugin_file);
    const FunctionInfo function = plugin.find(options.function);
    if (options.auto_model)
        return run_fit_auto(options, plugin, function, fit_options, data_options, report, curves,
                            starts, common);
    std::optional<ResultSettings> recorded;
    const ParameterSetup setup = load_parameters(
        options.params, function, plugin,
        options.entry ? std::optional<std::size_t>(static_cast<std::size_t>(*options.entry))
                      : std::nullopt,
        &recorded);
    if (recorded) {
        // a result refitted starts from its fitted values alone: a converged
        // one then converges at once to the same chi2, when it is weighed
        // as it was
        if (options.engine.starts == 0) fit_options.starts = 1;
        warn_of_settings_not_taken(options.params,
                                   static_cast<std::size_t>(options.entry.value_or(0)), fit_options,
                                   options.window, *recorded);
    }
    // a series one file after another: the threads of its first fit start
    // while its file is read
    ThreadsAhead ahead;
    if (options.jobs == 0)
        ahead.threads =
            std::make_unique<FitThreadsAhead>(fit_options, varied_positions(setup).size());

    SeriesOutput output(plugin, function, common.command_line, options.data,
                        series_output_options(options, fit_options, curves), report);
    const SeriesCounts counts =
        fit_series(plugin, function, options.data.size(), setup, fit_options, options.jobs,
                   series_steps(options, data_options, output, &ahead));
    return output.finish(counts);
}

}  // namespace

Command add_fit_command(CLI::App &app, const CommonOptions &common) {
    auto options = std::make_shared<FitCommandOptions>();
    CLI::App *fit = app.add_subcommand(
        "fit", "Fit eps' and eps'' of measured spectra; several files are fitted as a series");
    add_input_options(
        fit, *options, DataFiles::several,
        "parameter file (JSON): start values, vary, bounds; or, without --auto, a result file, "
        "whose fitted values, vary flags and bounds are the start; required without --auto");
    fit->add_option("--entry", options->entry,
                    "the fit entry of a result file given as --params (from 0; default 0)")
        ->check(decimal_integer())
        ->check(CLI::Range(0L, 1000000000L));
    fit->add_flag(
        "--auto", options->auto_model,
        "choose the elements and start values from the data; a parameter file's settings are kept");
    fit->add_flag(
        "--continue", options->continuation,
        "with --auto, fit each later spectrum with the model and values chosen for the one before");
    fit->add_option(
           "--save-start", options->save_start,
           "with --auto, write the chosen model's start values as a parameter file (JSON; - for "
           "standard output); for several files the data file's stem is added to the name, "
           "with its directory's where stems repeat")
        ->check(output_name());
    fit->add_option("--out", options->out, "result file (JSON); - for standard output")
        ->check(output_name());
    fit->add_option(
           "--curve", options->curve,
           "data, fitted model, weighted residuals and each element's contribution at the "
           "data frequencies (CSV; - for standard output); for several files the data file's "
           "stem is added to the name, with its directory's where stems repeat")
        ->check(output_name());
    CLI::Option *plot =
        fit->add_option("--plot", options->plot, "plot of data and fit (.png, .svg or .pdf)")
            ->check(output_name());
    // without a plot there is nothing for the view to choose
    fit->add_option("--view", options->view,
                    "what the plot shows: eps, sigma, modulus, tand or cole")
        ->capture_default_str()
        ->check(CLI::IsMember({"eps", "sigma", "modulus", "tand", "cole"}))
        ->needs(plot);
    fit->add_option("--jobs", options->jobs,
                    "fit the files independently, N at a time, each from the parameter file "
                    "(without it, one after another, each from the previous result); with "
                    "--auto, N fits at once (spectra or candidates; default: one per core)")
        ->check(positive_integer());
    add_data_format_options(fit, *options);
    fit->add_option("--fmin", options->window.min,
                    "fit only the points at and above this frequency (Hz)")
        ->check(frequency_bound());
    fit->add_option("--fmax", options->window.max,
                    "fit only the points at and below this frequency (Hz)")
        ->check(frequency_bound());
    fit->add_flag("--quiet", options->quiet,
                  "no report on standard output (warnings still on standard error)");
    fit->add_flag(
        "--json", options->json,
        "instead of the report, each fit's result entry on standard output, one per line");
    add_fit_engine_options(fit, options->engine);
    return {fit, [options, &common] { return run_fit(*options, common); }};
}

}  // namespace zavo_host
