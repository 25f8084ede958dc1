// What the panels of each view show: the quantities derived from eps* at a
// frequency, one function a panel.
#pragma once

#include <vector>

#include "plot.h"

namespace zavo_host::plotting {

using Transform = double (*)(double f, double re, double im);

struct Part {
    const char *label;
    Transform of;
};

// The frequency panels of `view`, top to bottom; none for the complex plane.
std::vector<Part> parts_of(PlotView view);

}  // namespace zavo_host::plotting
