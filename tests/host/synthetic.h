// Synthetic spectra for the fit tests and benchmarks: a function of the
// loaded plug-in at known parameters, with seeded multiplicative noise.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "data_file.h"
#include "errors.h"
#include "plugin.h"

namespace zavo_host {

// `points` log-spaced frequencies from 10 mHz to 10 MHz and the model at
// `truth`, eps' and eps'' each multiplied by 1 + a Gaussian of deviation
// `noise` (seeded).
inline Spectrum synthetic_spectrum(const Plugin &plugin, const FunctionInfo &function,
                                   const std::vector<double> &truth, int points, double noise,
                                   unsigned seed) {
    Spectrum s;
    s.file = "synthetic";
    for (int k = 0; k < points; ++k)
        s.frequency.push_back(std::pow(10.0, -2 + 9.0 * k / (points - 1)));
    std::vector<double> model(2 * s.size());
    if (plugin.calculate(function.index, s.frequency, truth.data(), model.data()) != FITFUNC_OK)
        throw HostError("the synthetic spectrum cannot be evaluated");
    std::mt19937 rng(seed);
    std::normal_distribution<double> deviation(0.0, noise);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s.eps_real.push_back(model[2 * i] * (1 + deviation(rng)));
        s.eps_imag.push_back(model[2 * i + 1] * (1 + deviation(rng)));
        s.line.push_back(i + 2);
    }
    return s;
}

}  // namespace zavo_host
