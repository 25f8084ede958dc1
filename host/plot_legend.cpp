/*
 * Explains the plot's colours beside the panels. A single spectrum and a short series each fill
 * parallel arrays, one entry per legend line, which legend() hands to pllegend; a long series gets
 * a bar of shades instead. Everything is placed in coordinates from 0 to 1 over the whole subpage.
 * The colours follow the same index rules as the panels, so a change there has to be made here
 * too.
 */
#include "plot_figure.h"

#include <cmath>

#include "plot_colours.h"

namespace zavo_host::plotting {

void Figure::single_legend() const {
    const PlotSpectrum &s = plot.spectra.front();
    std::vector<std::string> text = {"data", "fit"};
    std::vector<PLINT> opt = {PL_LEGEND_SYMBOL, PL_LEGEND_LINE};
    std::vector<PLINT> colour = {kData, kFit};
    std::vector<PLFLT> width = {1, 1.6};
    // Tests draw_contributions() so that the legend lists elements only when the panels draw them.
    // Colours repeat after eight: the ninth element (e = 8) gets the first one's again, as in the
    // panels.
    for (std::size_t e = 0; draw_contributions() && e < s.contributions.size(); ++e) {
        text.push_back(s.contributions[e].name);
        opt.push_back(PL_LEGEND_LINE);
        colour.push_back(kFirstContribution + static_cast<PLINT>(e % kContributionColours));
        width.push_back(1.0);
    }
    if (has_window()) {
        text.push_back("not fitted");
        opt.push_back(PL_LEGEND_COLOR_BOX);
        colour.push_back(kShade);
        width.push_back(1.0);
    }
    legend(text, opt, colour, width, 1);
}

SeriesNames Figure::names() const {
    std::vector<std::string> labels;
    for (const PlotSpectrum &s : plot.spectra) labels.push_back(s.label);
    return series_names(labels);
}

// Draws in the window already set, so the caller must have made it 0 to 1 over the subpage first.
void Figure::legend_title(const std::string &pattern) {
    if (pattern.empty()) return;
    plschr(0, kSmallText);
    plcol0(kBlack);
    // each side of the '*' shortened on its own, so that the '*' stays
    const std::size_t star = pattern.find('*');
    // Relies on series_names putting a '*' in every pattern that is not empty; at most 16 + 1 + 12
    // = 29 characters result.
    const std::string text =
        shortened(pattern.substr(0, star), 16) + "*" + shortened(pattern.substr(star + 1), 12);
    plptex(kLegendLeft + 0.005, 0.925, 1, 0, 0, escaped(text).c_str());
    plschr(0, kTextScale);
}

void Figure::series_legend() const {
    const std::size_t n = plot.spectra.size();
    const SeriesNames named = names();
    std::vector<std::string> text;
    std::vector<PLINT> opt, colour;
    std::vector<PLFLT> width;
    const std::size_t columns = n <= kLegendRows ? 1 : 2;
    for (std::size_t i = 0; i < n; ++i) {
        // Two columns share the room beside the panels, hence 9 characters a name instead of 24.
        text.push_back(shortened(named.parts[i], columns == 1 ? 24 : 9));
        opt.push_back(PL_LEGEND_SYMBOL | PL_LEGEND_LINE);
        colour.push_back(colour_of(i));
        width.push_back(1.2);
    }
    legend(text, opt, colour, width, columns);
    legend_title(named.pattern);
}

void Figure::legend(std::vector<std::string> text, const std::vector<PLINT> &opt,
                    const std::vector<PLINT> &colour, const std::vector<PLFLT> &width,
                    std::size_t columns) const {
    const std::size_t n = text.size();
    std::vector<const char *> text_p, symbols;
    // pllegend takes bare pointers, so `text` is this method's own copy, escaped in place and not
    // resized afterwards; that keeps each c_str() valid until the call.
    for (std::string &t : text) {
        t = escaped(t);
        text_p.push_back(t.c_str());
        symbols.push_back(kMarkerReal);
    }
    const std::vector<PLINT> styles(n, 1), box_patterns(n, 0), numbers(n, 1),
        text_colour(n, kBlack);
    const std::vector<PLFLT> symbol_scales(n, kSymbolScale / kTextScale), box_scales(n, 0.8),
        box_widths(n, 1);
    // Rounded up: 19 names in two columns need (19 + 1) / 2 = 10 rows.
    const PLINT rows = static_cast<PLINT>((n + columns - 1) / columns);
    PLFLT w = 0, h = 0;
    plvpor(0, 1, 0, 1);
    plwind(0, 1, 0, 1);
    const double text_scale = columns == 1 ? 0.85 : 0.75;
    pllegend(&w, &h, PL_LEGEND_BACKGROUND | (columns > 1 ? PL_LEGEND_ROW_MAJOR : 0),
             PL_POSITION_TOP | PL_POSITION_LEFT | PL_POSITION_INSIDE | PL_POSITION_SUBPAGE,
             kLegendLeft, 0.10, 0.04, kWhite, kBlack, 1, rows, static_cast<PLINT>(columns),
             static_cast<PLINT>(n), opt.data(), 0.6, text_scale, 2.0, 0.0, text_colour.data(),
             text_p.data(), colour.data(), box_patterns.data(), box_scales.data(),
             box_widths.data(), colour.data(), styles.data(), width.data(), colour.data(),
             symbol_scales.data(), numbers.data(), symbols.data());
}

void Figure::colour_bar() const {
    const std::size_t n = plot.spectra.size();
    plvpor(0, 1, 0, 1);
    plwind(0, 1, 0, 1);
    PLFLT w = 0, h = 0;
    const char *axis_opts[1] = {"bcvtmi"};
    PLFLT ticks[1] = {0};
    PLINT sub_ticks[1] = {0};
    // one shade per file, its edges half-way between the file numbers
    std::vector<PLFLT> edges;
    // n files need n + 1 edges: file 1 spans 0.5 to 1.5, and with 40 files the last edge is 40.5.
    for (std::size_t k = 0; k <= n; ++k) edges.push_back(static_cast<PLFLT>(k) + 0.5);
    PLINT n_values[1] = {static_cast<PLINT>(edges.size())};
    const PLFLT *values[1] = {edges.data()};
    PLINT label_opts[1] = {PL_COLORBAR_LABEL_TOP};
    const char *labels[1] = {"file"};
    plcolorbar(&w, &h, PL_COLORBAR_SHADE | PL_COLORBAR_LABEL_TOP,
               PL_POSITION_TOP | PL_POSITION_LEFT | PL_POSITION_INSIDE | PL_POSITION_SUBPAGE,
               kLegendLeft + 0.01, 0.14, 0.025, 0.38, kWhite, kBlack, 1, 0, 0, 0, 0, 1, label_opts,
               labels, 1, axis_opts, ticks, sub_ticks, n_values, values);
    const SeriesNames named = names();
    legend_title(named.pattern);
    plschr(0, kSmallText);
    // Escaped after the cut, so a doubled '#' neither counts towards the 24 characters nor is
    // split.
    const std::string first = "1: " + escaped(shortened(named.parts.front(), 24));
    const std::string last = std::to_string(n) + ": " + escaped(shortened(named.parts.back(), 24));
    plptex(kLegendLeft + 0.005, 0.39, 1, 0, 0, first.c_str());
    plptex(kLegendLeft + 0.005, 0.365, 1, 0, 0, last.c_str());
    plschr(0, kTextScale);
}

}  // namespace zavo_host::plotting
