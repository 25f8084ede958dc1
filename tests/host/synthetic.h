// Synthetic spectra for the fit tests and benchmarks: a function of the
// loaded plug-in at known parameters, with seeded multiplicative noise, or
// noise-free as `zavo eval` writes it.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "csv_writer.h"
#include "data_file.h"
#include "errors.h"
#include "frequency_range.h"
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

// The model at `truth` on `count` frequencies from `start` to `stop` (Hz),
// evenly spaced in log f, with no noise: the CSV of `zavo eval --freq
// START:STOP:N` read back by the data-file reader.
inline Spectrum model_spectrum(const Plugin &plugin, const FunctionInfo &function,
                               const std::vector<double> &truth, double start, double stop,
                               std::size_t count) {
    const std::vector<double> frequency = log_spaced(start, stop, count);
    std::ostringstream csv;
    write_model_csv(csv, frequency, evaluate(plugin, function, frequency, truth));
    Expected<Spectrum> s = read_spectrum(csv.str(), "eval.csv");
    if (!s) throw HostError("the model spectrum cannot be read back");
    return std::move(s).value();
}

}  // namespace zavo_host
