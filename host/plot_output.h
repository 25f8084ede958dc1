// A plot of fitted spectra (plot.h) as the program writes it: the view and
// the format chosen on the command line, the drawing done by the program's
// module of the plot (plot_writer.h), loaded when a plot is asked for.
#pragma once

#include <optional>
#include <string>

#include "output_file.h"
#include "plot.h"

namespace zavo_host {

// Parses "eps", "sigma", "modulus", "tand" or "cole".
std::optional<PlotView> parse_plot_view(const std::string &name);

// Throws UsageError (a bad --plot) unless `path` ends in .png, .svg or .pdf,
// HostError unless PLplot has the cairo device for it (or the plot's module
// cannot be loaded); call before the work whose result is plotted.
void check_plot_path(const std::string &path);

// Draws the plot into the temporary file of `out`, in the format its
// destination's extension names; the caller commits it.  Throws HostError
// for a plot without spectra.
void write_plot(const OutputFile &out, const Plot &plot);

}  // namespace zavo_host
