// Least-squares fit of a function of the plug-in to a measured spectrum:
// eps' and eps'' jointly, by Levenberg-Marquardt with bounds (Ceres Solver),
// derivatives by central differences over whole-spectrum evaluations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data_file.h"
#include "errors.h"
#include "parameters.h"
#include "plugin.h"
#include "weighting.h"

namespace zavo_host {

struct FitOptions {
    Weighting weighting = Weighting::log;
    int max_iterations = 200;
};

struct FitResult {
    std::string data;  // the data file
    bool converged = false;
    std::string solver_message;
    double chi2 = 0;          // sum of squared residuals
    double reduced_chi2 = 0;  // chi2 / (2 points - varied)
    std::size_t points = 0;
    long evaluations = 0;  // calls of the plug-in's evaluation
    double seconds = 0;
    std::vector<double> values;  // every parameter, descriptor order
    std::vector<double> errors;  // standard error of each; 0 if fixed, NaN if unknown
    std::vector<int> varied;     // positions of the varied parameters
    // correlation[i][j] among the varied parameters, in the order of `varied`;
    // empty when the covariance could not be computed
    std::vector<std::vector<double>> correlation;
};

// Whether the spectrum can be fitted with these settings: enough points for
// the varied parameters and data the weighting can divide by or take the
// logarithm of.  The error names the file and the offending line.
std::optional<InputError> check_fittable(const Spectrum &spectrum, const ParameterSetup &setup,
                                         Weighting weighting);

// Fits `spectrum` from the start values of `setup`.  Throws HostError if the
// plug-in fails or the model cannot be compared with the data at the start.
FitResult fit_spectrum(const Plugin &plugin, const FunctionInfo &function,
                       const Spectrum &spectrum, const ParameterSetup &setup,
                       const FitOptions &options);

// `setup` with the start values replaced by a fit's results, for continuing
// a series.
ParameterSetup continue_from(const ParameterSetup &setup, const FitResult &result);

}  // namespace zavo_host
