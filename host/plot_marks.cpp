#include "plot_marks.h"

#include <cmath>

namespace zavo_host::plotting {

void markers(const std::vector<double> &x, const std::vector<double> &y, PLINT colour,
             const char *symbol, double scale) {
    std::vector<double> px, py;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) px.push_back(x[i]), py.push_back(y[i]);
    if (px.empty()) return;
    plcol0(colour);
    plschr(0, scale);
    plstring(static_cast<PLINT>(px.size()), px.data(), py.data(), symbol);
    plschr(0, kTextScale);
}

void line(const std::vector<double> &x, const std::vector<double> &y, PLINT colour, double width) {
    plcol0(colour);
    plwidth(width);
    std::vector<double> px, py;
    auto flush = [&] {
        if (px.size() > 1) plline(static_cast<PLINT>(px.size()), px.data(), py.data());
        // a line of one point (the fit of a spectrum of one frequency): a dot
        if (px.size() == 1) {
            plschr(0, kSymbolScale);
            plstring(1, px.data(), py.data(), kLonePoint);
            plschr(0, kTextScale);
        }
        px.clear();
        py.clear();
    };
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            px.push_back(x[i]);
            py.push_back(y[i]);
        } else {
            flush();
        }
    }
    flush();
    plwidth(1.0);
}

}  // namespace zavo_host::plotting
