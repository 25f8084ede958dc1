// Whether the data determine each varied parameter of a fitted setup: the
// Jacobian of the residuals in the fit's own coordinates (ln value on a log
// scale) by central differences, its columns scaled to unit length so that
// only true degeneracy shows, and the covariance from its singular values,
// scaled by the reduced chi2.
#pragma once

#include <vector>

#include "data_file.h"
#include "parameters.h"
#include "plugin.h"
#include "weighting.h"

namespace zavo_host {

struct Determinacy {
    bool computed = false;      // false: the model could not be evaluated around the values
    double condition = 0;       // smallest over largest singular value of the scaled Jacobian
    std::vector<double> sigma;  // per varied parameter: its standard error in the fit's coordinates
};

Determinacy determinacy(const Plugin &plugin, const FunctionInfo &function,
                        const Spectrum &spectrum, const ParameterSetup &setup, Weighting weighting);

}  // namespace zavo_host
