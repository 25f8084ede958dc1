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

#include <functional>
#include <vector>

#include "data_file.h"
#include "estimate_curves.h"
#include "peak_shapes.h"
#include "smoothing.h"

namespace zavo_host {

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

// All estimates of one spectrum.  `stop` is asked while the peaks' shapes
// are matched, their longest stretch on a dense sweep; when it returns true,
// EstimatesInterrupted.  Empty: never.
SpectrumEstimates estimate_spectrum(const Spectrum &spectrum,
                                    const std::function<bool()> &stop = {});

}  // namespace zavo_host
