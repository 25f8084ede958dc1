// The frequency window of a fit (--fmin, --fmax): the points fitted; the
// curve file and the plot still show every point, with the window marked.
#pragma once

#include <cmath>

#include "data_file.h"

namespace zavo_host {

struct FitWindow {
    double min = 0;         // Hz, inclusive
    double max = INFINITY;  // Hz, inclusive

    bool contains(double f) const { return f >= min && f <= max; }
    bool limited() const { return min > 0 || std::isfinite(max); }
};

// The points of `spectrum` inside the window, with their source lines.
Spectrum windowed(const Spectrum &spectrum, const FitWindow &window);

}  // namespace zavo_host
