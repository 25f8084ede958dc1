// The estimators of estimate_spectrum, one per kind of element, in the order
// it calls them: the DC plateau of sigma', the peaks of eps''_der, the
// electrode or interface steps among them, the relaxations, and the
// universal response.  Each reads the spectrum's curves (estimate_curves.h)
// on ascending frequencies and what the ones before it found.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "estimate.h"

namespace zavo_host {

// A run of points where sigma' is flat: from lo to hi, flattest at
// `flattest`.
struct FlatRun {
    std::size_t lo, hi, flattest;
};

// The runs where |d ln sigma'/d ln f| < 0.15 spanning three points or a
// third of a decade; `lf` holds log10 f.
std::vector<FlatRun> flat_runs(const SpectrumCurves &c, const std::vector<double> &lf);

// The bulk plateau: the lowest-frequency run where eps' is not yet raised by
// an electrode or interface step (within 30 times the smallest eps',
// `eps_min`), else the run of least eps'; nullptr without runs.
const FlatRun *bulk_plateau(const std::vector<FlatRun> &runs, const SpectrumCurves &c,
                            double eps_min);

// sigma_dc and the plateau's extent from the bulk plateau, or, without one,
// a conductivity below what the window shows.
ConductionEstimate dc_conduction(const SpectrumCurves &c, const FlatRun *bulk, double f_min);

// The peaks of eps''_der standing out of the noise, each matched to a
// Havriliak-Negami step of eps' (`raw_eps`, the measured eps' in frequency
// order), with their heights; `stop` as match_step asks it.
struct LossPeaks {
    std::vector<RelaxationEstimate> peaks;
    std::vector<double> heights;
};
LossPeaks loss_peaks(const SpectrumCurves &c, const std::vector<double> &lf,
                     const std::vector<double> &raw_eps, const std::function<bool()> &stop);

// The electrode or interface steps: below the bulk plateau, eps' raised far
// above its bulk level while sigma' falls under the plateau; the peaks taken
// as steps are marked in `is_drc` (one flag per peak).
std::vector<DrcEstimate> electrode_steps(const SpectrumCurves &c, const ConductionEstimate &cond,
                                         const FlatRun *bulk, const std::vector<FlatRun> &runs,
                                         const std::vector<RelaxationEstimate> &peaks, double f_min,
                                         std::vector<bool> &is_drc);

// The relaxations: the peaks not taken as steps by height, then rises of
// eps''_der at the window's top edge and, with `low_edge`, its bottom edge.
std::vector<RelaxationEstimate> relaxations(const SpectrumCurves &c, const LossPeaks &found,
                                            const std::vector<bool> &is_drc, double f_min,
                                            double f_max, bool low_edge);

// The universal response on `cond`: sigma', less what the estimated
// relaxations add, rising above twice its plateau (from the bulk plateau's
// top) as a power law; nu_c the window's middle where there is none.
void universal_response(const SpectrumCurves &c, const std::vector<RelaxationEstimate> &relaxations,
                        const FlatRun *bulk, double f_min, double f_max, ConductionEstimate &cond);

}  // namespace zavo_host
