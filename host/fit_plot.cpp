#include "fit_plot.h"

#include <algorithm>
#include <cmath>

#include "data_names.h"
#include "model_curves.h"

namespace zavo_host {
namespace {

// Points of the fitted curve, log-spaced over the spectrum.
constexpr std::size_t kCurvePoints = 400;

// Needs positive limits and a count of at least 2, since the step divides by count - 1. From 1 to
// 100 with 3 points the exponents are 0, 1 and 2, giving 1, 10 and 100.
std::vector<double> log_spaced(double start, double stop, std::size_t count) {
    std::vector<double> f(count);
    const double l0 = std::log10(start), l1 = std::log10(stop);
    for (std::size_t k = 0; k < count; ++k)
        f[k] = std::pow(10.0,
                        l0 + (l1 - l0) * static_cast<double>(k) / static_cast<double>(count - 1));
    // Rounding in log10 and pow can shift the ends slightly; setting them keeps the grid exactly
    // on the data's range.
    f.front() = start;
    f.back() = stop;
    return f;
}

Permittivity permittivity(const std::vector<double> &frequency, const std::vector<double> &model) {
    Permittivity p;
    p.frequency = frequency;
    for (std::size_t k = 0; k < frequency.size(); ++k) {
        p.real.push_back(model[2 * k]);
        p.imag.push_back(model[2 * k + 1]);
    }
    return p;
}

const char *residual_label(Weighting weighting) {
    // Without a default case the compiler can warn when a new Weighting has no label.
    switch (weighting) {
        case Weighting::log: return "log₁₀ model − log₁₀ data";
        case Weighting::proportional: return "(model − data) / |data|";
        case Weighting::unit: return "model − data";
        case Weighting::modulus: return "(model − data) / |ε*|";
    }
    return "residual";
}

// Each spectrum's name in the legend: its file's name, preceded by its
// directory's where files share a name (run1/sample.csv, run2/sample.csv),
// as their curve files are told apart.
std::vector<std::string> labels_of(const std::vector<Spectrum> &spectra) {
    std::vector<std::string> files;
    for (const Spectrum &s : spectra) files.push_back(s.file);
    const ShownNames names(files);
    std::vector<std::string> labels;
    for (const std::string &file : files) labels.push_back(names.of(file));
    return labels;
}

}  // namespace

Plot plot_of_fits(const Plugin &plugin, const FunctionInfo &function,
                  const std::vector<Spectrum> &spectra, const std::vector<FitResult> &fits,
                  Weighting weighting, PlotView view, const FitWindow &window) {
    Plot plot;
    plot.title = function.name;
    plot.residual_label = residual_label(weighting);
    plot.view = view;
    plot.fit_min = window.min;
    plot.fit_max = window.max;
    const std::vector<std::string> labels = labels_of(spectra);
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const Spectrum &s = spectra[i];
        const FitResult &fit = fits[i];
        PlotSpectrum p;
        p.label = labels[i];
        p.data.frequency = s.frequency;
        p.data.real = s.eps_real;
        p.data.imag = s.eps_imag;
        p.reduced_chi2 = fit.reduced_chi2;
        const auto [lo, hi] = std::minmax_element(s.frequency.begin(), s.frequency.end());
        const std::vector<double> grid =
            *lo < *hi ? log_spaced(*lo, *hi, kCurvePoints) : std::vector<double>{*lo};
        p.fit = permittivity(grid, evaluate(plugin, function, grid, fit.values));
        // the contributions of a series would bury the overlays
        if (spectra.size() == 1)
            for (const Contribution &c : element_contributions(plugin, function, grid, fit.values))
                p.contributions.push_back({c.element, permittivity(grid, c.model)});
        const std::vector<double> r = weighted_residuals(
            s, evaluate(plugin, function, s.frequency, fit.values), weighting, window);
        for (std::size_t k = 0; k < s.size(); ++k) {
            p.residual_real.push_back(r[2 * k]);
            p.residual_imag.push_back(r[2 * k + 1]);
        }
        plot.spectra.push_back(std::move(p));
    }
    return plot;
}

}  // namespace zavo_host
