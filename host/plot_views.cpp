#include "plot_views.h"

#include "electric_modulus.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace plotting {

std::vector<Part> parts_of(PlotView view) {
    switch (view) {
        case PlotView::eps:
            return {{"ε′", [](double, double re, double) { return re; }},
                    {"ε″", [](double, double, double im) { return im; }}};
        case PlotView::sigma:
            // sigma* = i omega eps0 eps* = omega eps0 (eps'' + i eps')
            return {
                {"σ′ (S/cm)", [](double f, double, double im) { return omega_epsilon0(f) * im; }},
                {"σ″ (S/cm)", [](double f, double re, double) { return omega_epsilon0(f) * re; }}};
        case PlotView::modulus:
            // M* = 1 / (eps' - i eps'') = (eps' + i eps'') / |eps*|^2
            return {
                {"M′", [](double, double re, double im) { return electric_modulus(re, im).real; }},
                {"M″", [](double, double re, double im) { return electric_modulus(re, im).imag; }}};
        case PlotView::tand:
            return {{"tan δ", [](double, double re, double im) { return im / re; }}};
        case PlotView::cole: return {};
    }
    return {};
}

}  // namespace plotting
}  // namespace zavo_host
