#include "plot_figure.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot_colours.h"
#include "plot_thinning.h"

namespace zavo_host::plotting {
namespace {

// The decades between labels of the log axis along `x` (else y) of `vp`
// over `r`: a label of 10^n takes about four characters' width beside the
// next, or two characters' height above it.
int decade_step_of(const Range &r, const Viewport &vp, bool x) {
    PLFLT page_x0, page_x1, page_y0, page_y1, default_height, height;  // mm
    plgspa(&page_x0, &page_x1, &page_y0, &page_y1);
    plgchr(&default_height, &height);
    return x ? decade_step(r, (vp.x1 - vp.x0) * (page_x1 - page_x0), 4 * height)
             : decade_step(r, (vp.y1 - vp.y0) * (page_y1 - page_y0), 2 * height);
}

}  // namespace

// Empties x and y first, so callers can reuse one pair of buffers. A value without a logarithm
// stays in the list as NaN, so line() breaks there instead of bridging the gap.
void Figure::transformed(const Permittivity &c, Transform of, std::size_t cap,
                         std::vector<double> &x, std::vector<double> &y) {
    x.clear();
    y.clear();
    for (std::size_t i : thinned(c.frequency.size(), cap)) {
        x.push_back(on_log_axis(c.frequency[i]));
        y.push_back(on_log_axis(of(c.frequency[i], c.real[i], c.imag[i])));
    }
}

void Figure::on_complex_plane(const Permittivity &c, std::size_t cap, std::vector<double> &x,
                              std::vector<double> &y) {
    x.clear();
    y.clear();
    for (std::size_t i : thinned(c.frequency.size(), cap))
        x.push_back(c.real[i]), y.push_back(c.imag[i]);
}

void Figure::mark_window(const Range &y) const {
    // An open side becomes infinite and shades nothing: with fit_min 0, lo is -INFINITY, shade()
    // gets b = -INFINITY and returns because a < b fails. With fit_min 100, lo is 2, and an axis
    // from 0 to 6 is shaded from 0 to 2.
    const double lo = plot.fit_min > 0 ? std::log10(plot.fit_min) : -INFINITY;
    const double hi = std::isfinite(plot.fit_max) ? std::log10(plot.fit_max) : INFINITY;
    auto shade = [&](double a, double b) {
        a = std::max(a, frequency.lo);
        b = std::min(b, frequency.hi);
        if (!(a < b)) return;
        PLFLT x[4] = {a, b, b, a}, yy[4] = {y.lo, y.lo, y.hi, y.hi};
        plcol0(kShade);
        plfill(4, x, yy);
    };
    shade(-INFINITY, lo);
    shade(hi, INFINITY);
    // The dashed style must go back to 1 after the edges, or the curves drawn next would be dashed
    // too.
    pllsty(2);
    plcol0(kGrey);
    for (double edge : {lo, hi})
        if (edge > frequency.lo && edge < frequency.hi) {
            PLFLT x[2] = {edge, edge}, yy[2] = {y.lo, y.hi};
            plline(2, x, yy);
        }
    pllsty(1);
}

void Figure::frequency_panel(const Part &part, const Viewport &vp, bool bottom) {
    Range y;
    std::size_t hidden = 0, total = 0;
    for (const PlotSpectrum &s : plot.spectra) {
        const Permittivity &d = s.data;
        for (std::size_t i = 0; i < d.frequency.size(); ++i) {
            const double v = on_log_axis(part.of(d.frequency[i], d.real[i], d.imag[i]));
            ++total;
            if (std::isnan(v)) ++hidden;
            else y.add(v);
        }
        const Permittivity &c = s.fit;
        for (std::size_t i = 0; i < c.frequency.size(); ++i)
            y.add(on_log_axis(part.of(c.frequency[i], c.real[i], c.imag[i])));
    }
    if (hidden > 0)
        notes.push_back(std::string(part.label) + ": " + std::to_string(hidden) + " of " +
                        std::to_string(total) +
                        " points ≤ 0 or not finite, not shown on the log axis");
    y = y.padded(0.05, 0.5);

    plvpor(vp.x0, vp.x1, vp.y0, vp.y1);
    plwind(frequency.lo, frequency.hi, y.lo, y.hi);
    mark_window(y);

    std::vector<double> x, v;
    for (std::size_t k = 0; k < plot.spectra.size(); ++k) {
        const PlotSpectrum &s = plot.spectra[k];
        if (draw_contributions())
            for (std::size_t e = 0; e < s.contributions.size(); ++e) {
                transformed(s.contributions[e].curve, part.of, line_per_spectrum, x, v);
                line(x, v, kFirstContribution + static_cast<PLINT>(e % kContributionColours), 1.0);
            }
        x.clear();
        v.clear();
        for (std::size_t i : drawn[k]) {
            x.push_back(on_log_axis(s.data.frequency[i]));
            v.push_back(on_log_axis(part.of(s.data.frequency[i], s.data.real[i], s.data.imag[i])));
        }
        markers(x, v, colour_of(k), kMarkerReal, marker_scale());
    }
    // the fits over every spectrum's markers
    for (std::size_t k = 0; k < plot.spectra.size(); ++k) {
        transformed(plot.spectra[k].fit, part.of, line_per_spectrum, x, v);
        line(x, v, fit_colour_of(k), series ? 1.2 : 1.6);
    }

    plcol0(kBlack);
    const bool own_labels = label_short_log_axis(y);
    const int x_step = bottom ? decade_step_of(frequency, vp, true) : 1,
              y_step = own_labels ? 1 : decade_step_of(y, vp, false);
    if (x_step == 1 && y_step == 1) {
        plbox(bottom ? "bcnlst" : "bclst", 0, 0, own_labels ? "bclst" : "bcnlstv", 0, 0);
    } else {
        log_axis_box(true, bottom ? "bcnlst" : "bclst", x_step);
        log_axis_box(false, own_labels ? "bclst" : "bcnlstv", y_step);
    }
    plmtex("l", 6.5, 0.5, 0.5, part.label);
    if (bottom) plmtex("b", 2.6, 0.5, 0.5, "frequency (Hz)");
}

void Figure::cole_panel(const Viewport &vp) {
    Range x, y;
    for (const PlotSpectrum &s : plot.spectra) {
        for (double v : s.data.real) x.add(v);
        for (double v : s.data.imag) y.add(v);
        for (double v : s.fit.real) x.add(v);
        for (double v : s.fit.imag) y.add(v);
    }
    // Both axes start at 0 or below, so the origin is in view even if every value is positive.
    x.lo = std::min(x.lo, 0.0);
    y.lo = std::min(y.lo, 0.0);
    x = x.padded(0.04, 1);
    y = y.padded(0.04, 1);
    plvpor(vp.x0, vp.x1, vp.y0, vp.y1);
    // One unit of eps' as long as one of eps'' on the page, so that a Debye
    // relaxation is a semicircle: the shorter span is lengthened, up to
    // three times.  Where the spans differ more (a conductivity's eps''
    // rising by decades over a few eps'), the same scale would leave a line
    // along one axis, so each axis keeps its own.
    PLFLT page_x0, page_x1, page_y0, page_y1;  // mm
    plgspa(&page_x0, &page_x1, &page_y0, &page_y1);
    const double width = (vp.x1 - vp.x0) * (page_x1 - page_x0);
    const double height = (vp.y1 - vp.y0) * (page_y1 - page_y0);
    // A span of 10 over 100 mm gives 0.1 and one of 2 over 50 mm gives 0.04; 0.1 is within 3 ×
    // 0.04, so the y span grows to 5. With a y span of 1 the step is 0.02, 0.1 exceeds 0.06 and
    // both ranges stay.
    const double x_per_mm = (x.hi - x.lo) / width, y_per_mm = (y.hi - y.lo) / height;
    const double per_mm = std::max(x_per_mm, y_per_mm);
    if (per_mm <= 3 * std::min(x_per_mm, y_per_mm)) {
        x.hi = x.lo + per_mm * width;
        y.hi = y.lo + per_mm * height;
    }
    plwind(x.lo, x.hi, y.lo, y.hi);
    std::vector<double> px, py;
    for (std::size_t k = 0; k < plot.spectra.size(); ++k) {
        const PlotSpectrum &s = plot.spectra[k];
        if (draw_contributions())
            for (std::size_t e = 0; e < s.contributions.size(); ++e) {
                on_complex_plane(s.contributions[e].curve, line_per_spectrum, px, py);
                line(px, py, kFirstContribution + static_cast<PLINT>(e % kContributionColours),
                     1.0);
            }
        px.clear();
        py.clear();
        for (std::size_t i : drawn[k]) px.push_back(s.data.real[i]), py.push_back(s.data.imag[i]);
        markers(px, py, colour_of(k), kMarkerReal, marker_scale());
    }
    for (std::size_t k = 0; k < plot.spectra.size(); ++k) {
        on_complex_plane(plot.spectra[k].fit, line_per_spectrum, px, py);
        line(px, py, fit_colour_of(k), series ? 1.2 : 1.6);
    }
    plcol0(kBlack);
    plslabelfunc(plain_label, nullptr);
    plbox("bcnost", 0, 0, "bcnostv", 0, 0);
    plslabelfunc(nullptr, nullptr);
    plmtex("l", 6.5, 0.5, 0.5, "ε″");
    plmtex("b", 3.2, 0.5, 0.5, "ε′");
}

void Figure::residual_panel(const Viewport &vp) {
    double most = 0;
    for (const PlotSpectrum &s : plot.spectra)
        for (const auto *r : {&s.residual_real, &s.residual_imag})
            for (double v : *r)
                if (std::isfinite(v)) most = std::max(most, std::fabs(v));
    if (!(most > 0)) most = 1;
    const Range y{-1.1 * most, 1.1 * most};
    plvpor(vp.x0, vp.x1, vp.y0, vp.y1);
    plwind(frequency.lo, frequency.hi, y.lo, y.hi);
    mark_window(y);
    plcol0(kGrey);
    PLFLT zx[2] = {frequency.lo, frequency.hi}, zy[2] = {0, 0};
    plline(2, zx, zy);
    std::vector<double> x, v;
    for (std::size_t k = 0; k < plot.spectra.size(); ++k) {
        const PlotSpectrum &s = plot.spectra[k];
        const std::pair<const std::vector<double> *, const char *> parts[2] = {
            {&s.residual_real, kMarkerReal}, {&s.residual_imag, kMarkerImag}};
        for (const auto &[r, symbol] : parts) {
            if (r->size() != s.data.frequency.size()) continue;
            x.clear();
            v.clear();
            for (std::size_t i : drawn[k]) {
                x.push_back(on_log_axis(s.data.frequency[i]));
                v.push_back((*r)[i]);
            }
            markers(x, v, series ? colour_of(k) : (symbol == kMarkerReal ? kData : kFit), symbol,
                    marker_scale());
        }
    }
    plcol0(kBlack);
    // residuals far from 1 in units of a power of ten, named in the title
    const int power = static_cast<int>(std::floor(std::log10(most)));
    double scale = 1;
    std::string title = escaped(plot.residual_label);
    if (power < -2 || power > 3) {
        scale = std::pow(10.0, power);
        title += "  (×10#u" + std::to_string(power) + "#d)";
    }
    const int x_step = decade_step_of(frequency, vp, true);
    if (x_step > 1) log_axis_box(true, "bcnlst", x_step);
    plslabelfunc(plain_label, &scale);
    plbox(x_step > 1 ? "" : "bcnlst", 0, 0, "bcnostv", 0, 0);
    plslabelfunc(nullptr, nullptr);
    plmtex("l", 6.5, 0.5, 0.5, title.c_str());
    plmtex("b", 2.6, 0.5, 0.5, "frequency (Hz)");
    // the key of the residuals' markers, beside the panel
    const std::pair<const char *, PLINT> key[2] = {{"○  ε′ residual", series ? kBlack : kData},
                                                   {"×  ε″ residual", series ? kBlack : kFit}};
    for (int k = 0; k < 2; ++k) {
        plcol0(key[k].second);
        plmtex("rv", 1.5, 0.75 - 0.2 * k, 0.0, key[k].first);
    }
}

}  // namespace zavo_host::plotting
