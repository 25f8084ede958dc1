// Start values read off a measured spectrum by the usual readings of a
// dielectric spectrum, before any fit:
//   - the real conductivity sigma' = omega eps0 eps'' and its low-frequency
//     plateau (sigma_dc), its power-law rise above it (Jonscher's universal
//     response: s, nu_c);
//   - the conduction-free loss eps''_der = -(pi/2) d eps'/d ln omega, whose
//     peaks locate the relaxations (tau, delta eps, and the Havriliak-Negami
//     alpha and beta from the peak's width and asymmetry);
//   - the high-frequency eps' for eps_inf;
//   - the electrode or interface step (eps' rising at low frequency while
//     sigma' falls below its plateau) for the distributed RC elements.
// Every function here is a pure function of its arguments.
#pragma once

#include <vector>

#include "data_file.h"

namespace zavo_host {

// The plug-in's vacuum permittivity, F/cm: conductivities are in S/cm.
inline constexpr double kEstimateEpsilon0 = 8.854187817e-14;

// A local quadratic regression of y on x at one point: the smoothed value,
// the slope dy/dx there and the slope's standard error for independent
// noise of deviation `noise` in y.
struct LocalFit {
    double value = 0;
    double slope = 0;
    double slope_error = 0;
};

// At every x[i] (ascending), the quadratic fitted by least squares to the
// points within `half_width` of x[i], widened to at least two neighbours on
// each side (five points in all at the ends) where there are any.
std::vector<LocalFit> local_quadratic(const std::vector<double> &x, const std::vector<double> &y,
                                      double half_width, double noise);

// The deviation of independent noise in y, from the median of the second
// differences: 1.4826 median|y[i+1] - 2 y[i] + y[i-1]| / sqrt(6).
double noise_from_second_differences(const std::vector<double> &y);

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

// The shape of a Havriliak-Negami term's eps''_der peak, per unit delta eps:
// its height, the position of its maximum (log10 omega_max tau) and its
// half widths at half height below and above the maximum, in decades.
struct PeakShape {
    double alpha = 0;
    double beta = 1;
    double height = 0;
    double log_peak = 0;
    double left_width = 0;
    double right_width = 0;
};

// The shape of the term with these alpha and beta, computed.
PeakShape hn_peak_shape(double alpha, double beta);

// The tabulated shape (alpha in [0, 0.8], beta in [0.2, 1], steps of 0.05)
// whose half widths are nearest to those measured; a NaN width is unknown
// (the peak reaches the window's edge or a neighbour first) and left out.
PeakShape shape_from_widths(double left_width, double right_width);

// The tabulated Havriliak-Negami step that best matches eps' over points
// lo..hi (ascending frequency) around an eps''_der peak at `peak_frequency`:
// eps' = c + delta eps Re[(1 + (i omega tau)^(1 - alpha))^-beta] by weighted
// least squares in c and delta eps, the peak position free within
// +-0.15 decade.  The width and asymmetry of the step decide alpha and beta.
struct ShapeMatch {
    PeakShape shape;
    double tau = 0;
    double delta_eps = 0;
    double cost = 0;
};
ShapeMatch match_step(const std::vector<double> &frequency, const std::vector<double> &eps_real,
                      std::size_t lo, std::size_t hi, double peak_frequency);

struct RelaxationEstimate {
    double peak_frequency = 0;  // Hz, of the eps''_der maximum
    double tau = 0;
    double delta_eps = 0;
    double alpha = 0;
    double beta = 1;
    double left_width = 0;  // measured half widths, decades (NaN: unknown)
    double right_width = 0;
    bool in_window = true;  // false: a rise at the window's edge, its peak beyond
};

struct DrcEstimate {
    double step_frequency = 0;  // Hz
    double R = 0;
    double C = 0;
    double alpha = 0;
    double beta = 1;
};

struct ConductionEstimate {
    bool plateau = false;    // a plateau of sigma' was seen
    double sigma_dc = 0;     // S/cm
    double plateau_low = 0;  // Hz, the plateau's extent
    double plateau_high = 0;
    bool udr = false;  // sigma' rises as a power law above the plateau
    double s = 0.5;
    double nu_c = 0;  // Hz
};

struct SpectrumEstimates {
    double eps_inf = 1;
    ConductionEstimate conduction;
    std::vector<RelaxationEstimate> relaxations;  // in-window peaks by height, then edge rises
    std::vector<DrcEstimate> drc;  // electrode/interface steps, nearest the plateau first
    double f_min = 0, f_max = 0;
    bool low_frequency_rise = false;  // eps' at f_min above three times its smallest value
};

// The largest peak of eps''_der in `data` beyond that of `model` (the same
// frequencies), standing 3 standard errors above it, as a Debye-like seed:
// a relaxation the model lacks; failing that, the largest significant
// excess of the data's eps'' over the model's.  None: delta_eps = 0.
RelaxationEstimate residual_relaxation(const Spectrum &data, const Spectrum &model);

// All estimates of one spectrum.
SpectrumEstimates estimate_spectrum(const Spectrum &spectrum);

}  // namespace zavo_host
