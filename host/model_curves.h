// The fitted model beside the data: the contribution of each active circuit
// element and the weighted residuals, for the curve file and the plot.
#pragma once

#include <string>
#include <vector>

#include "data_file.h"
#include "fit.h"
#include "fit_window.h"
#include "plugin.h"

namespace zavo_host {

struct Contribution {
    std::string element;         // "DRC1", "HN1", ... (contributions.h)
    std::vector<double> values;  // the parameters it was evaluated with
    std::vector<double> model;   // eps', eps'' at each frequency in turn
};

// The model with only one element on, for each element active at `values`.
std::vector<Contribution> element_contributions(const Plugin &plugin, const FunctionInfo &function,
                                                const std::vector<double> &frequency,
                                                const std::vector<double> &values);

// The two residuals of each point as the fit weighs them (weighting.h), NaN
// for the points outside the window and where the weighting is undefined.
std::vector<double> weighted_residuals(const Spectrum &spectrum, const std::vector<double> &model,
                                       Weighting weighting, const FitWindow &window);

}  // namespace zavo_host
