// The shapes of Havriliak-Negami terms as the estimators match them: the
// eps''_der peak of a term (its height, position and half widths), a table
// of them computed once, and the term whose step best matches a stretch of
// eps'.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace zavo_host {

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

// Thrown by the estimators when the `stop` they were given asked them to
// end: there are no estimates.
struct EstimatesInterrupted : std::exception {
    const char *what() const noexcept override { return "the estimates were interrupted"; }
};

// The tabulated Havriliak-Negami step that best matches eps' over points
// lo..hi (ascending frequency) around an eps''_der peak at `peak_frequency`:
// eps' = c + delta eps Re[(1 + (i omega tau)^(1 - alpha))^-beta] by weighted
// least squares in c and delta eps, the peak position free within
// +-0.15 decade.  The width and asymmetry of the step decide alpha and beta.
// `stop` is asked before each shape (a dense sweep's peak spans a hundred
// thousand points, each shape a tenth of a second); when it returns true,
// EstimatesInterrupted.  Empty: never.
struct ShapeMatch {
    PeakShape shape;
    double tau = 0;
    double delta_eps = 0;
    double cost = 0;
};
ShapeMatch match_step(const std::vector<double> &frequency, const std::vector<double> &eps_real,
                      std::size_t lo, std::size_t hi, double peak_frequency,
                      const std::function<bool()> &stop = {});

// Where a curve falls to `level` walking from `peak` by `step` (+-1), by
// linear interpolation in x; NaN if it first reaches an end or starts
// rising again above the level (a neighbouring peak).
double crossing(const std::vector<double> &x, const std::vector<double> &y, std::size_t peak,
                int step, double level);

}  // namespace zavo_host
