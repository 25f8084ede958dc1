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

// The points of `spectrum` inside the window, with their source lines.
Spectrum windowed(const Spectrum &spectrum, const FitWindow &window);

}  // namespace zavo_host
