#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "data_file.h"
#include "errors.h"
#include "fit.h"
#include "names.h"
#include "output_file.h"
#include "parameter_file.h"
#include "parameters.h"
#include "fit_plot.h"
#include "plot.h"
#include "plugin.h"
#include "result_json.h"

namespace zavo_host {
namespace {

// The plug-in's vacuum permittivity, F/cm: conductivities are in S/cm.
constexpr double kEpsilon0 = 8.854187817e-14;
constexpr double kTwoPi = 6.283185307179586;

std::string format(const char *fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

// `text` padded with spaces to `width` visible characters.
std::string pad(const std::string &text, std::size_t width) {
    std::size_t shown = display_width(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string base_name(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ParameterSetup load_parameters(const std::string &path, const FunctionInfo &function) {
    if (path.empty()) {
        ParameterFile none;
        return resolve_parameters(none, function).value();
    }
    Expected<ParameterFile> file = read_parameter_file(read_whole_file(path), path);
    if (!file) throw HostError(file.error());
    Expected<ParameterSetup> setup = resolve_parameters(file.value(), function);
    if (!setup) throw HostError(setup.error());
    return setup.value();
}

// `count` frequencies from `start` to `stop`, evenly spaced in log f.
std::vector<double> log_spaced(double start, double stop, std::size_t count) {
    std::vector<double> f(count);
    const double l0 = std::log10(start), l1 = std::log10(stop);
    for (std::size_t k = 0; k < count; ++k)
        f[k] = count == 1 ? start
                          : std::pow(10.0, l0 + (l1 - l0) * static_cast<double>(k) / static_cast<double>(count - 1));
    if (count > 1) f.back() = stop;
    return f;
}

// N log-spaced frequencies from START:STOP:N.
std::vector<double> frequency_range(const std::string &range) {
    auto fail = [&](const std::string &why) -> std::vector<double> {
        throw HostError("--freq " + range + ": " + why + " (expected START:STOP:N, e.g. 1e-2:1e7:91)");
    };
    std::size_t a = range.find(':');
    std::size_t b = a == std::string::npos ? a : range.find(':', a + 1);
    if (b == std::string::npos) return fail("three fields needed");
    double start = 0, stop = 0;
    long count = 0;
    try {
        std::size_t used = 0;
        start = std::stod(range.substr(0, a), &used);
        if (used != a) return fail("START is not a number");
        stop = std::stod(range.substr(a + 1, b - a - 1), &used);
        if (used != b - a - 1) return fail("STOP is not a number");
        count = std::stol(range.substr(b + 1), &used);
        if (used != range.size() - b - 1) return fail("N is not an integer");
    } catch (const std::exception &) {
        return fail("not numbers");
    }
    if (!(start > 0 && stop > 0 && std::isfinite(start) && std::isfinite(stop)))
        return fail("frequencies must be positive and finite");
    if (count < 1 || count > 10000000) return fail("N must be between 1 and 10^7");
    return log_spaced(start, stop, static_cast<std::size_t>(count));
}

std::vector<double> evaluate(const Plugin &plugin, const FunctionInfo &function,
                             const std::vector<double> &frequency, const std::vector<double> &values) {
    std::vector<double> out(2 * frequency.size());
    int32_t status = plugin.calculate(function.index, frequency, values.data(), out.data());
    if (status != FITFUNC_OK)
        throw HostError(plugin.path() + ": the evaluation of function " +
                        std::to_string(function.index) + " returned status " + std::to_string(status));
    return out;
}

// A spectrum as CSV, full double precision.
std::string spectrum_csv(const std::vector<double> &frequency, const std::vector<double> &model,
                         bool sigma, bool modulus) {
    std::string text = "frequency_hz,eps_real,eps_imag";
    if (sigma) text += ",sigma_real_s_per_cm,sigma_imag_s_per_cm";
    if (modulus) text += ",modulus_real,modulus_imag";
    text += '\n';
    // full precision; a NaN is written as "nan" whatever its sign bit
    auto field = [&text](double v) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", v);
        text += std::isnan(v) ? "nan" : number;
        text += ',';
    };
    for (std::size_t i = 0; i < frequency.size(); ++i) {
        const double f = frequency[i], er = model[2 * i], ei = model[2 * i + 1];
        field(f);
        field(er);
        field(ei);
        if (sigma) {
            // sigma* = i omega eps0 (eps' - i eps'')
            const double w = kTwoPi * f * kEpsilon0;
            field(w * ei);
            field(w * er);
        }
        if (modulus) {
            // M* = 1 / (eps' - i eps'')
            const double m2 = er * er + ei * ei;
            field(er / m2);
            field(ei / m2);
        }
        text.back() = '\n';  // the last field's comma
    }
    return text;
}

Spectrum load_spectrum(const std::string &path, const DataOptions &options) {
    Expected<Spectrum> spectrum = read_spectrum(read_whole_file(path), path, options);
    if (!spectrum) throw HostError(spectrum.error());
    return std::move(spectrum).value();
}

std::string fit_table(const FunctionInfo &function, const ParameterSetup &setup, const FitResult &fit) {
    std::ostringstream out;
    out << "== " << fit.data << ": " << function.name << ", "
        << (fit.converged ? "converged" : "NOT converged") << "\n";
    std::size_t width = 9;
    for (int p : fit.varied) width = std::max(width, display_width(function.parameters[static_cast<std::size_t>(p)].name));
    out << "   " << pad("parameter", width) << "  " << pad("value", 16) << "  stderr\n";
    for (int p : fit.varied) {
        const std::size_t i = static_cast<std::size_t>(p);
        out << "   " << pad(function.parameters[i].name, width) << "  "
            << pad(format("%.9g", fit.values[i]), 16) << "  "
            << (std::isfinite(fit.errors[i]) ? format("%.3g", fit.errors[i]) : std::string("unknown"));
        if (std::isfinite(fit.errors[i]) && fit.values[i] != 0)
            out << format("  (%.2g %%)", 100 * fit.errors[i] / std::fabs(fit.values[i]));
        if (setup[i].log) out << "  [log scale]";
        out << "\n";
    }
    std::string fixed;
    for (std::size_t i = 0; i < setup.size(); ++i)
        if (!setup[i].vary && fit.values[i] != function.parameters[i].default_value)
            fixed += (fixed.empty() ? "" : ", ") + function.parameters[i].name + " = " +
                     format("%.9g", fit.values[i]);
    out << "   fixed: " << (fixed.empty() ? "none" : fixed) << "; the others at their defaults\n";
    out << "   χ² = " << format("%.6g", fit.chi2) << ", reduced χ² = " << format("%.6g", fit.reduced_chi2)
        << ", rms residual " << format("%.3g", std::sqrt(fit.chi2 / static_cast<double>(2 * fit.points)))
        << ", " << fit.points << " points, " << fit.evaluations << " evaluations, "
        << format("%.3f", fit.seconds) << " s\n";
    if (fit.correlation.empty() && !fit.varied.empty())
        out << "   (the covariance is singular: standard errors unknown)\n";
    return out.str();
}

std::string series_table(const FunctionInfo &function, const std::vector<FitResult> &fits) {
    // one row per file: its reduced chi2, then value ± stderr of each varied parameter
    const std::vector<int> &varied = fits.front().varied;
    std::vector<std::vector<std::string>> rows = {{"data", "reduced χ²"}};
    for (int p : varied) rows[0].push_back(function.parameters[static_cast<std::size_t>(p)].name);
    for (const FitResult &fit : fits) {
        std::vector<std::string> row = {base_name(fit.data),
                                        format("%.4g", fit.reduced_chi2) + (fit.converged ? "" : " (!)")};
        for (int p : varied) {
            const std::size_t i = static_cast<std::size_t>(p);
            row.push_back(format("%.5g", fit.values[i]) + " ± " +
                          (std::isfinite(fit.errors[i]) ? format("%.2g", fit.errors[i]) : "?"));
        }
        rows.push_back(row);
    }
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], display_width(row[c]));
    std::ostringstream out;
    out << "== series summary\n";
    for (const auto &row : rows) {
        std::string line = "  ";
        for (std::size_t c = 0; c < row.size(); ++c) line += " " + pad(row[c], width[c]) + " ";
        out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }
    return out.str();
}

// Fits each spectrum from the setup, `jobs` at a time, with a progress line
// on a terminal.
std::vector<FitResult> fit_independently(const Plugin &plugin, const FunctionInfo &function,
                                         const std::vector<Spectrum> &spectra,
                                         const ParameterSetup &setup, const FitOptions &options,
                                         int jobs) {
    std::vector<FitResult> results(spectra.size());
    std::vector<std::exception_ptr> failures(spectra.size());
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex progress;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    auto work = [&] {
        for (std::size_t i = next++; i < spectra.size(); i = next++) {
            try {
                results[i] = fit_spectrum(plugin, function, spectra[i], setup, options);
            } catch (...) {
                failures[i] = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(progress);
            ++done;
            if (terminal) std::fprintf(stderr, "\rfitted %zu of %zu", done, spectra.size());
        }
    };
    std::vector<std::thread> threads;
    const std::size_t n_threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), spectra.size());
    for (std::size_t t = 0; t < n_threads; ++t) threads.emplace_back(work);
    for (std::thread &t : threads) t.join();
    if (terminal) std::fprintf(stderr, "\r\033[K");
    for (const std::exception_ptr &failure : failures)
        if (failure) std::rethrow_exception(failure);
    return results;
}

// Where the fitted curve of data file `data` goes: `curve` itself for a
// single file, else `curve` with the data file's stem inserted.
std::string curve_path(const std::string &curve, const std::string &data, bool several) {
    if (!several) return curve;
    std::string stem = base_name(data);
    stem = stem.substr(0, stem.rfind('.'));
    std::size_t dot = curve.rfind('.');
    std::size_t slash = curve.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return curve + "-" + stem;
    return curve.substr(0, dot) + "-" + stem + curve.substr(dot);
}

}  // namespace

int run_list(const std::string &plugin_path) {
    Plugin plugin(plugin_path);
    std::cout << "package " << plugin.package_name() << "\n";
    const int32_t count = plugin.functions_count();
    for (int32_t i = 0; i < count; ++i)
        std::cout << i << "  " << plugin.describe(static_cast<uint32_t>(i)).name << "\n";
    return kExitOk;
}

int run_describe(const std::string &plugin_path, const std::string &name) {
    Plugin plugin(plugin_path);
    const FunctionInfo f = plugin.find(name);
    std::cout << "function " << f.index << ": " << f.name << "\n"
              << "  description: " << f.description << "\n"
              << "  category:    " << f.category << "\n"
              << "  version:     " << f.version << "\n"
              << "  dimensions:  x " << f.x_dimension << ", y " << f.y_dimension << "\n"
              << "  " << f.parameters.size() << " parameters:\n";
    std::size_t name_width = 4, ascii_width = 5;
    for (const ParameterInfo &p : f.parameters) {
        name_width = std::max(name_width, display_width(p.name));
        ascii_width = std::max(ascii_width, p.ascii.size());
    }
    std::cout << "  pos  " << pad("name", name_width) << "  " << pad("ascii", ascii_width)
              << "  flag  " << pad("default", 10) << "  description\n";
    for (const ParameterInfo &p : f.parameters) {
        char pos[16], flag[16];
        std::snprintf(pos, sizeof pos, "%3d", p.position);
        std::snprintf(flag, sizeof flag, "%4d", static_cast<int>(p.flag));
        std::cout << "  " << pos << "  " << pad(p.name, name_width) << "  " << pad(p.ascii, ascii_width)
                  << "  " << flag << "  " << pad(format("%g", p.default_value), 10) << "  "
                  << p.description << "\n";
    }
    return kExitOk;
}

int run_eval(const EvalOptions &options) {
    bool sigma = false, modulus = false;
    for (const std::string &w : options.with) {
        if (w == "sigma")
            sigma = true;
        else if (w == "modulus")
            modulus = true;
        else
            throw HostError("--with " + w + ": expected sigma or modulus");
    }
    const std::vector<double> frequency = frequency_range(options.freq);
    Plugin plugin(options.plugin);
    const FunctionInfo function = plugin.find(options.function);
    const ParameterSetup setup = load_parameters(options.params, function);
    const std::vector<double> model = evaluate(plugin, function, frequency, values_of(setup));
    const std::string csv = spectrum_csv(frequency, model, sigma, modulus);
    if (options.out.empty())
        std::cout << csv;
    else
        write_file_atomically(options.out, csv);
    return kExitOk;
}

int run_fit(const FitCommandOptions &options) {
    FitOptions fit_options;
    std::optional<Weighting> weighting = parse_weighting(options.weight);
    if (!weighting)
        throw HostError("--weight " + options.weight + ": expected log, proportional, unit or modulus");
    fit_options.weighting = *weighting;
    fit_options.max_iterations = options.max_iterations;
    DataOptions data_options;
    data_options.sigma_si = options.sigma_si;
    if (!options.columns.empty()) {
        if (options.columns.size() != 3)
            throw HostError("--columns: expected three columns (frequency, eps', eps'')");
        std::copy(options.columns.begin(), options.columns.end(), data_options.columns.begin());
    }
    if (!options.plot.empty()) check_plot_path(options.plot);

    Plugin plugin(options.plugin);
    const FunctionInfo function = plugin.find(options.function);
    const ParameterSetup setup = load_parameters(options.params, function);

    // every input is read and checked before the first fit
    std::vector<Spectrum> spectra;
    for (const std::string &path : options.data) {
        spectra.push_back(load_spectrum(path, data_options));
        if (std::optional<InputError> error = check_fittable(spectra.back(), setup, *weighting))
            throw HostError(*error);
    }

    std::vector<FitResult> fits;
    std::vector<ParameterSetup> starts;
    if (options.jobs > 0) {
        fits = fit_independently(plugin, function, spectra, setup, fit_options, options.jobs);
        starts.assign(spectra.size(), setup);
    } else {
        ParameterSetup start = setup;
        for (const Spectrum &spectrum : spectra) {
            starts.push_back(start);
            fits.push_back(fit_spectrum(plugin, function, spectrum, start, fit_options));
            start = continue_from(start, fits.back());
        }
    }

    for (std::size_t i = 0; i < fits.size(); ++i) std::cout << fit_table(function, starts[i], fits[i]) << "\n";
    if (fits.size() > 1) std::cout << series_table(function, fits) << "\n";
    std::cout.flush();

    // outputs: all prepared in temporary files, then renamed together; the
    // plot first, since PLplot ends the process on a fault of its own and
    // then only its temporary file, which its exit handler removes, exists
    std::vector<std::unique_ptr<OutputFile>> outputs;
    auto write = [&](const std::string &path, const std::string &content) {
        outputs.push_back(std::make_unique<OutputFile>(path));
        outputs.back()->write(content);
    };
    if (!options.plot.empty()) {
        outputs.push_back(std::make_unique<OutputFile>(options.plot));
        std::optional<PlotView> view = parse_plot_view(options.view);
        if (!view) throw HostError("--view " + options.view + ": expected eps, sigma, modulus, tand or cole");
        write_plot(*outputs.back(), plot_of_fits(plugin, function, spectra, fits, *weighting, *view, 0, INFINITY));
    }
    if (!options.out.empty()) write(options.out, results_to_json(function, *weighting, fits));
    if (!options.curve.empty())
        for (std::size_t i = 0; i < fits.size(); ++i)
            write(curve_path(options.curve, spectra[i].file, fits.size() > 1),
                  spectrum_csv(spectra[i].frequency, evaluate(plugin, function, spectra[i].frequency, fits[i].values),
                               false, false));
    for (auto &output : outputs) output->commit();

    int status = kExitOk;
    for (const FitResult &fit : fits) {
        if (fit.converged) continue;
        std::cerr << "zavo: warning: the fit of " << fit.data << " did not converge: " << fit.solver_message << "\n";
        status = kExitNotConverged;
    }
    return status;
}

}  // namespace zavo_host
