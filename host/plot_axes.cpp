/*
 * Makes number labels for PLplot's axes in two ways: plain_label fills the buffer PLplot hands it
 * for one value, while label_short_log_axis places its own text beside the axis and tells the
 * caller whether it did.
 */
#include "plot_axes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "plot_labels.h"
#include "text_format.h"

namespace zavo_host::plotting {

void plain_label(PLINT, PLFLT value, char *label, PLINT length, PLPointer scale) {
    const std::size_t size = static_cast<std::size_t>(length);
    if (scale != nullptr) value /= *static_cast<const double *>(scale);
    const double a = std::fabs(value);
    // zero as the axis' rounding leaves it
    if (a < 1e-12) {
        std::snprintf(label, size, "0");
        return;
    }
    if (a >= 1e-3 && a < 1e4) {
        std::snprintf(label, size, "%.4g", value);
        return;
    }
    // m×10^e, in PLplot's superscript escapes
    const int e = static_cast<int>(std::floor(std::log10(a)));
    // The exponent comes from the magnitude and the sign stays in m: -25000 gives e = 4 and m =
    // -2.5.
    const double m = value / std::pow(10.0, e);
    std::snprintf(label, size, "%.2g×10#u%d#d", m, e);
}

bool label_short_log_axis(const Range &y) {
    // The range is in log10 units, and this counts the whole powers of ten inside it: 0.5 to 1.8
    // holds one, 0 to 1 holds two and is left to PLplot.
    const double decades = std::floor(y.hi) - std::ceil(y.lo) + 1;
    if (decades >= 2) return false;
    const double gap = 0.1 * (y.hi - y.lo);
    std::vector<double> taken;
    for (int m : {1, 2, 5, 3, 4, 6, 7, 8, 9})
        for (double n = std::floor(y.lo); n <= std::ceil(y.hi); ++n) {
            const double at = n + std::log10(static_cast<double>(m));
            if (at < y.lo || at > y.hi) continue;
            if (std::any_of(taken.begin(), taken.end(),
                            [&](double t) { return std::fabs(t - at) < gap; }))
                continue;
            taken.push_back(at);
            // plain numbers from 0.01 to 9999, else m×10^n
            const std::string power = "10#u" + format_number("%.0f", n) + "#d";
            const std::string text = n >= -2 && n <= 3 ? format_number("%g", m * std::pow(10.0, n))
                                     : m == 1          ? power
                                                       : std::to_string(m) + "×" + power;
            // plmtex takes the position as a fraction of the axis: on 0.2 to 0.8, the label 2 sits
            // at (0.301 - 0.2) / 0.6, about 0.17.
            plmtex("lv", 0.6, (at - y.lo) / (y.hi - y.lo), 1.0, text.c_str());
        }
    return true;
}

}  // namespace zavo_host::plotting
