// The plot's drawing with PLplot, a module of the program (plot.so,
// module_loader.h), which brings PLplot and its fonts, images and geometry
// libraries only to a command given --plot.  The program passes the plot and
// the file to write (plot_output.h); no C++ exception crosses between them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plot.h"

namespace zavo_host {

// Changed whenever PlotRequest or Plot changes, so that a module of another
// build refuses the call instead of reading it wrong.
inline constexpr std::uint32_t kPlotWriterVersion = 1;

// Filled by the program and read by the module, for the call's duration.
struct PlotRequest {
    // first, and in every version: what the module checks before reading on
    std::uint32_t version = kPlotWriterVersion;
    std::uint32_t size = sizeof(PlotRequest);

    const char *device = nullptr;  // PLplot's device: "pngcairo", "svgcairo" or "pdfcairo"
    const char *file = nullptr;    // where to write (zavo_plot_write)
    const Plot *plot = nullptr;    // what to draw, at least one spectrum (zavo_plot_write)
};

// What the entry points return.
enum PlotWriterStatus : int {
    kPlotDone = 0,      // the device exists, or the plot is written
    kPlotNoDevice = 1,  // PLplot lacks the device
    kPlotStale = 2,     // `request` is of another version; nothing else was read
    kPlotFailed = 3,    // the plot failed; `error` says why
};

}  // namespace zavo_host

// Whether PLplot has `request->device`: kPlotDone or kPlotNoDevice.  Asked
// before drawing (zavo_plot_write assumes it).  On failure each entry point
// writes a message of at most `error_size` bytes, NUL included.
extern "C" int zavo_plot_has_device(const zavo_host::PlotRequest *request, char *error,
                                    std::size_t error_size);

// Draws `request->plot` into `request->file` with `request->device`.  A
// fault of PLplot's own ends the process with status 1, the file removed.
extern "C" int zavo_plot_write(const zavo_host::PlotRequest *request, char *error,
                               std::size_t error_size);
