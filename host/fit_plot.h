// The plot of fitted spectra, built from the data, the fits and the plug-in:
// the fit and the contributions of its elements on a fine grid over the
// whole spectrum, the residuals as the fit weighed them.
#pragma once

#include <vector>

#include "data_file.h"
#include "fit.h"
#include "fit_window.h"
#include "plot.h"
#include "plugin.h"

namespace zavo_host {

// fits[i] is the fit of the points of spectra[i] inside the window.
Plot plot_of_fits(const Plugin &plugin, const FunctionInfo &function,
                  const std::vector<Spectrum> &spectra, const std::vector<FitResult> &fits,
                  Weighting weighting, PlotView view, const FitWindow &window);

}  // namespace zavo_host
