// Fitting several spectra with one function: as a series, each fit starting
// from the previous result, or independently, `jobs` fits at a time, each
// from the same start.
#pragma once

#include <vector>

#include "fit.h"

namespace zavo_host {

struct SeriesFits {
    std::vector<FitResult> fits;      // in the order of the spectra
    std::vector<ParameterSetup> starts;  // the setup each fit started from
};

// jobs == 0: a series, each fit from the previous result; jobs > 0: every
// spectrum from `setup`, `jobs` at once, with a progress line on a terminal.
// Throws the first failure (in the order of the spectra) once all have ended.
SeriesFits fit_spectra(const Plugin &plugin, const FunctionInfo &function,
                       const std::vector<Spectrum> &spectra, const ParameterSetup &setup,
                       const FitOptions &options, int jobs);

}  // namespace zavo_host
