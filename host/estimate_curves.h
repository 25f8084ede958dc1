// A measured spectrum as the estimators read it: smoothed eps' and sigma',
// the slope of sigma' and the conduction-free loss from the slope of eps',
// on ascending frequencies.
#pragma once

#include <vector>

#include "data_file.h"

namespace zavo_host {

// The spectrum's readings on ascending frequencies.
struct SpectrumCurves {
    std::vector<double> frequency;       // Hz, ascending
    std::vector<double> eps_real;        // smoothed eps'
    std::vector<double> sigma_real;      // smoothed sigma' = omega eps0 eps'', S/cm
    std::vector<double> sigma_slope;     // d ln sigma' / d ln f
    std::vector<double> loss_der;        // eps''_der = -(pi/2) d eps'/d ln omega
    std::vector<double> loss_der_error;  // its standard error
};

// The smoothing window is +-0.25 decade, widened to two neighbours each side.
SpectrumCurves spectrum_curves(const Spectrum &spectrum);

}  // namespace zavo_host
