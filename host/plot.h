// Plots of fitted spectra (PLplot, cairo driver): eps' and eps'' against
// frequency on log-log axes, the data as points and the fit as lines, one
// panel per spectrum.
#pragma once

#include <string>
#include <vector>

#include "data_file.h"
#include "fit.h"
#include "output_file.h"
#include "plugin.h"

namespace zavo_host {

struct PlotPanel {
    std::string title;
    std::vector<double> frequency, eps_real, eps_imag;        // the data
    std::vector<double> fit_frequency, fit_real, fit_imag;    // the fitted curve
};

// One panel per fit: the data and the fitted model on a fine grid.
std::vector<PlotPanel> fit_panels(const Plugin &plugin, const FunctionInfo &function,
                                  const std::vector<Spectrum> &spectra, const std::vector<FitResult> &fits);

// Throws HostError unless `path` ends in .png or .svg and PLplot has the
// cairo device for it; call before the work whose result is plotted.
void check_plot_path(const std::string &path);

// Draws the panels into the temporary file of `out`, in the format its
// destination's extension names (.png or .svg); the caller commits it.
void write_plot(const OutputFile &out, const std::vector<PlotPanel> &panels);

}  // namespace zavo_host
