// A plot's axes: the range of the values shown, the log axes' values and
// the labels PLplot is given in place of its own.
#pragma once

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zavo_host::plotting {

struct Range {
    double lo = INFINITY, hi = -INFINITY;
    void add(double v) {
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    }
    bool empty() const { return !(lo <= hi); }
    // padded by a fraction of the span; an empty or zero-width range widened
    Range padded(double fraction, double least) const {
        if (empty()) return {-least, least};
        const double pad = std::max(fraction * (hi - lo), hi == lo ? least : 0.0);
        return {lo - pad, hi + pad};
    }
};

// What a log axis shows of v: log10 v, or NaN for v <= 0 and non-finite v.
inline double on_log_axis(double v) { return v > 0 && std::isfinite(v) ? std::log10(v) : NAN; }

// Labels a linear axis with the shortest form of each value, without the
// common exponent PLplot would set apart beside the axis.
// `scale`, where given, points at a power of ten the values are shown in
// units of.
void plain_label(PLINT axis, PLFLT value, char *label, PLINT length, PLPointer scale);

// A log axis over less than two decades shows too few of PLplot's labels
// (one per decade): label it at the multiples of the powers of ten instead,
// the rounder first (1, 2, 5, 3, ...), each at least a tenth of the axis
// from the others; one that holds fewer than two of those, at the round
// values of a linear step, ticked.  Returns false where PLplot's own labels do.
bool label_short_log_axis(const Range &y);

// PLplot labels every decade of a log axis, which crowds a long one (eps''
// of a conductor over 18 decades of frequency): the decades from one label
// to the next, 1, 2, 5, 10, 20, ..., so that each label has `room` (mm) on an
// axis `length` long (mm) over the span of `r`.
int decade_step(const Range &r, double length, double room);

// PLplot's box of one log axis (`x`, else y) with the options `opt`, labels
// every `step` decades, the others ticked unlabelled.
void log_axis_box(bool x, std::string opt, int step);

}  // namespace zavo_host::plotting
