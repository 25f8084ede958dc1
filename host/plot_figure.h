// The figure of a plot on PLplot's current page: the panels of its view
// over a shared log frequency axis, the residuals beneath, the title, the
// legend (or a long series' colour bar) and the notes of what is not shown.
// The page's layout and title are in plot_figure.cpp, the panels in
// plot_panels.cpp, the legend and the colour bar in plot_legend.cpp.
#pragma once

#include <plplot.h>

#include <cstddef>
#include <string>
#include <vector>

#include "plot.h"
#include "plot_axes.h"
#include "plot_labels.h"
#include "plot_marks.h"
#include "plot_views.h"

namespace zavo_host::plotting {

struct Figure {
    const Plot &plot;
    std::size_t markers_per_spectrum, line_per_spectrum;
    std::vector<std::vector<std::size_t>> drawn;  // the data points drawn, per spectrum
    Range frequency;                              // log10 Hz
    std::vector<std::string> notes;
    bool series;

    // The points each spectrum draws, the frequency axis and the note of
    // the points thinned.
    explicit Figure(const Plot &p);

    // Draws the whole figure on the current page.
    void draw();
    // The function's name, the spectrum's or the series', and the reduced chi2.
    std::string title() const;

    PLINT colour_of(std::size_t i) const;
    PLINT fit_colour_of(std::size_t i) const;
    double marker_scale() const;
    // A lone element's contribution is the fit itself.
    bool draw_contributions() const;
    // Whether the fit left frequencies out.
    bool has_window() const;

    // ---- the panels (plot_panels.cpp)
    // A curve's transform on a log axis, thinned to `cap` points.
    static void transformed(const Permittivity &c, Transform of, std::size_t cap,
                            std::vector<double> &x, std::vector<double> &y);
    // A curve on the complex plane (eps', eps''), thinned to `cap` points.
    static void on_complex_plane(const Permittivity &c, std::size_t cap, std::vector<double> &x,
                                 std::vector<double> &y);
    // Shades the frequencies the fit left out and marks the window's edges.
    void mark_window(const Range &y) const;
    // A log-log panel of one part of the view against frequency.
    void frequency_panel(const Part &part, const Viewport &vp, bool bottom);
    // eps'' against eps', linear axes.
    void cole_panel(const Viewport &vp);
    // The weighted residuals against frequency, linear, symmetric about 0.
    void residual_panel(const Viewport &vp);

    // ---- the legend (plot_legend.cpp)
    // The legend of a single spectrum: data, fit, contributions, window.
    void single_legend() const;
    void series_legend() const;
    // The spectra's labels told apart.
    SeriesNames names() const;
    // The names' common pattern above the legend or the colour bar.
    static void legend_title(const std::string &pattern);
    void legend(std::vector<std::string> text, const std::vector<PLINT> &opt,
                const std::vector<PLINT> &colour, const std::vector<PLFLT> &width,
                std::size_t columns) const;
    // A long series: a colour bar by file number, the first and last named.
    // Discrete shades (plfill), as the files are; the cairo driver's
    // gradient would also keep its pattern until exit.
    void colour_bar() const;

    // Up to this many files one legend column, up to twice as many two; a
    // longer series gets a colour bar instead.
    static constexpr std::size_t kLegendRows = 18;
    static constexpr double kLegendLeft = 0.785;
};

}  // namespace zavo_host::plotting
