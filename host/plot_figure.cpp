/*
 * Fixes what the panels share and lays out the page. The constructor thins the data and sets one
 * log frequency range, so a Figure is ready before draw() is called; draw() then places the
 * panels, title, residuals and legend, and writes the notes last. The notes are shared state: the
 * constructor starts them and frequency_panel adds to them, so a second draw() on the same Figure
 * could repeat some.
 */
#include "plot_figure.h"

#include <algorithm>
#include <cmath>

#include "plot_colours.h"
#include "plot_thinning.h"
#include "text_format.h"

namespace zavo_host::plotting {

// Keeps a reference to the plot, which must outlive the Figure. The indices in `drawn` point into
// the full data, and the panels and the residuals use the same ones, so a drawn point and its
// residual stay together.
Figure::Figure(const Plot &p)
    : plot(p),
      markers_per_spectrum(share(kMarkerBudget, p.spectra.size(), kFewestMarkers, kMostMarkers)),
      line_per_spectrum(share(kLineBudget, p.spectra.size(), kFewestLine, kMostLine)),
      series(p.spectra.size() > 1) {
    std::size_t thinned_spectra = 0, largest = 0;
    for (const PlotSpectrum &s : p.spectra) {
        drawn.push_back(thinned(s.data.frequency.size(), markers_per_spectrum));
        if (drawn.back().size() < s.data.frequency.size()) ++thinned_spectra;
        largest = std::max(largest, s.data.frequency.size());
        for (double f : s.data.frequency) frequency.add(on_log_axis(f));
        for (double f : s.fit.frequency) frequency.add(on_log_axis(f));
    }
    if (thinned_spectra == 1 && !series)
        notes.push_back(std::to_string(markers_per_spectrum) + " of " + std::to_string(largest) +
                        " points drawn (the fit used all)");
    else if (thinned_spectra > 0)
        notes.push_back("points of " + std::to_string(thinned_spectra) + " spectra thinned to " +
                        std::to_string(markers_per_spectrum) +
                        " each for drawing (the fits used all)");
    frequency = frequency.padded(0.02, 0.5);
}

// Spectrum 0 of a series takes index 14 (6 + 8), just past the contributions' colours; set_colours
// has to have prepared cmap0 for as many spectra.
PLINT Figure::colour_of(std::size_t i) const {
    return series ? kFirstFile + static_cast<PLINT>(i) : kData;
}

PLINT Figure::fit_colour_of(std::size_t i) const {
    return series ? kFirstFile + static_cast<PLINT>(i) : kFit;
}

double Figure::marker_scale() const {
    return series && plot.spectra.size() > 20 ? 0.7 * kSymbolScale : kSymbolScale;
}

// front() needs at least one spectrum; write_plot refuses a plot without any.
bool Figure::draw_contributions() const {
    return !series && plot.spectra.front().contributions.size() > 1;
}

bool Figure::has_window() const { return plot.fit_min > 0 || std::isfinite(plot.fit_max); }

std::string Figure::title() const {
    std::string t = escaped(plot.title);
    if (!series) {
        const PlotSpectrum &s = plot.spectra.front();
        t += "   " + escaped(s.label);
        if (std::isfinite(s.reduced_chi2))
            t += "   reduced χ² = " + format_number("%.3g", s.reduced_chi2);
        return t;
    }
    Range chi2;
    for (const PlotSpectrum &s : plot.spectra) chi2.add(s.reduced_chi2);
    t += "   " + std::to_string(plot.spectra.size()) + " spectra";
    if (!chi2.empty())
        t += chi2.lo == chi2.hi ? "   reduced χ² = " + format_number("%.3g", chi2.lo)
                                : "   reduced χ² " + format_number("%.3g", chi2.lo) + " to " +
                                      format_number("%.3g", chi2.hi);
    return t;
}

void Figure::draw() {
    pladv(0);
    const bool two_parts = plot.view != PlotView::tand && plot.view != PlotView::cole;
    const double x0 = 0.12, x1 = 0.76;
    Viewport top{x0, x1, 0, 0.91};
    // The cole panel has its own eps' axis to label, so it leaves a wider gap above the residuals;
    // the frequency panels leave the frequency numbers to the residual panel.
    if (plot.view == PlotView::cole) {
        top.y0 = 0.45;
        cole_panel(top);
    } else if (two_parts) {
        const std::vector<Part> parts = parts_of(plot.view);
        top = {x0, x1, 0.645, 0.91};
        frequency_panel(parts[0], top, false);
        frequency_panel(parts[1], {x0, x1, 0.365, 0.63}, false);
    } else {
        top = {x0, x1, 0.42, 0.91};
        frequency_panel(parts_of(plot.view)[0], top, false);
    }
    // The last panel left its own viewport set, so the top one is set again to centre the title
    // above it.
    plvpor(top.x0, top.x1, top.y0, top.y1);
    plcol0(kBlack);
    plmtex("t", 1.2, 0.5, 0.5, title().c_str());
    residual_panel({x0, x1, 0.12, plot.view == PlotView::cole ? 0.33 : 0.34});

    if (!series) single_legend();
    else if (plot.spectra.size() <= 2 * kLegendRows) series_legend();
    else colour_bar();

    // the notes, beneath the frequency axis
    plvpor(0, 1, 0, 1);
    plwind(0, 1, 0, 1);
    plcol0(kGrey);
    plschr(0, kSmallText);
    double y = 0.035;
    for (const std::string &note : notes) {
        plptex(0.02, y, 1, 0, 0, escaped(note).c_str());
        y -= 0.022;
    }
    plschr(0, kTextScale);
}

}  // namespace zavo_host::plotting
