// The frequency window of a fit (--fmin, --fmax): the points fitted; the
// curve file and the plot still show every point, with the window marked.
#pragma once

#include <cmath>
#include <string>

#include "data_file.h"

namespace zavo_host {

struct FitWindow {
    double min = 0;         // Hz, inclusive
    double max = INFINITY;  // Hz, inclusive

    bool contains(double f) const { return f >= min && f <= max; }
    bool limited() const { return min > 0 || std::isfinite(max); }
};

// A side of the window as the command line gives it ("--fmin 1000 Hz"); an
// unbounded side is the option left out ("no --fmin"), as no value of the
// option (0, inf) is taken.
std::string fmin_option(double f);
std::string fmax_option(double f);

// Why a limited window holds none of a spectrum's points: "no point at or
// above --fmin 1e+08 Hz", "... at or below --fmax ...", "... between
// --fmin ... and --fmax ...", each side named as `fmin` and `fmax` spell
// it before its value (the command line's options, or the Python module's
// "fmin=").
std::string no_point_inside(const FitWindow &window, const std::string &fmin = "--fmin ",
                            const std::string &fmax = "--fmax ");

// The points of `spectrum` inside the window, with their source lines.
Spectrum windowed(const Spectrum &spectrum, const FitWindow &window);

}  // namespace zavo_host
