// Plots of fitted spectra (PLplot, cairo drivers), PNG, SVG or PDF by the
// file's extension.  One page whatever the number of spectra: the quantity's
// real and imaginary parts each on its own log axis, stacked over a shared
// frequency axis, with the weighted residuals beneath.  The data are drawn
// as markers, the fit as a line and the element contributions as thin lines;
// a series is overlaid in the colours of a perceptually ordered palette
// (viridis), with a legend by file name, or a colour bar for a long series.
//
// This header holds what a plot shows; plot_output.h writes one through the
// program's module of the plot (plot_writer.h), which draws it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace zavo_host {

// What the panels show, all derived from eps* = eps' - i eps'':
//   eps      eps' and eps''
//   sigma    sigma' = omega eps0 eps'' and sigma'' = omega eps0 eps' (S/cm)
//   modulus  M' + i M'' = 1 / eps*
//   tand     tan delta = eps'' / eps'
//   cole     eps'' against eps' (the complex plane)
enum class PlotView { eps, sigma, modulus, tand, cole };

// A complex permittivity at each frequency (Hz).
struct Permittivity {
    std::vector<double> frequency, real, imag;
};

// The model with one element of the circuit switched on.
struct PlotContribution {
    std::string name;
    Permittivity curve;
};

struct PlotSpectrum {
    std::string label;  // the legend's name for it, e.g. the data file's name
    Permittivity data;
    Permittivity fit;  // the fitted model on a fine grid; empty if there is none
    std::vector<PlotContribution> contributions;
    // the weighted residuals at each data point; NaN where not fitted
    std::vector<double> residual_real, residual_imag;
    double reduced_chi2 = std::nan("");
};

struct Plot {
    std::string title;           // e.g. the function's name
    std::string residual_label;  // the residual axis, as the weighting defines it
    PlotView view = PlotView::eps;
    // the frequencies the fit used; the others are shaded
    double fit_min = 0, fit_max = INFINITY;
    std::vector<PlotSpectrum> spectra;
};

}  // namespace zavo_host
