#include "fit_window.h"

#include "text_format.h"

namespace zavo_host {

std::string fmin_option(double f) {
    return f > 0 ? "--fmin " + format_number("%g", f) + " Hz" : "no --fmin";
}

std::string fmax_option(double f) {
    return std::isfinite(f) ? "--fmax " + format_number("%g", f) + " Hz" : "no --fmax";
}

std::string no_point_inside(const FitWindow &window, const std::string &fmin,
                            const std::string &fmax) {
    const std::string low = fmin + format_number("%g", window.min) + " Hz";
    const std::string high = fmax + format_number("%g", window.max) + " Hz";
    if (window.min > 0 && std::isfinite(window.max))
        return "no point between " + low + " and " + high;
    return window.min > 0 ? "no point at or above " + low : "no point at or below " + high;
}

Spectrum windowed(const Spectrum &spectrum, const FitWindow &window) {
    Spectrum inside;
    inside.file = spectrum.file;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        // A NaN frequency fails both comparisons in contains(), so its point is dropped.
        if (!window.contains(spectrum.frequency[i])) continue;
        inside.frequency.push_back(spectrum.frequency[i]);
        inside.eps_real.push_back(spectrum.eps_real[i]);
        inside.eps_imag.push_back(spectrum.eps_imag[i]);
        inside.line.push_back(spectrum.line[i]);
    }
    return inside;
}

}  // namespace zavo_host
