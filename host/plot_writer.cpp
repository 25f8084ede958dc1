/*
 * Draws a plot through PLplot behind two C entry points, one asking whether a device exists and
 * one writing the file. Both compare the request's version before using its other fields, then do
 * their work inside without_exceptions. While a plot is being drawn its file name sits in a
 * global, because PLplot's exit handler receives nothing but a message.
 */
#include "plot_writer.h"

#include <plplot.h>

#include <cstdio>
#include <string>
#include <vector>

#include "module_entry.h"
#include "plot_colours.h"
#include "plot_figure.h"
#include "plot_marks.h"

namespace zavo_host {
namespace {

bool have_device(const char *device) {
    // the caller provides the arrays; on input the count is their capacity
    std::vector<const char *> menu(256), names(256);
    // plgDevs takes the arrays by address and sets count to the number of devices it found, so
    // only that many names are compared.
    const char **menu_p = menu.data();
    const char **names_p = names.data();
    int count = static_cast<int>(names.size());
    plgDevs(&menu_p, &names_p, &count);
    for (int i = 0; i < count; ++i)
        if (names[static_cast<std::size_t>(i)] != nullptr &&
            std::string(device) == names[static_cast<std::size_t>(i)])
            return true;
    return false;
}

// The temporary file PLplot writes, removed should PLplot abort the process.
std::string g_plot_in_progress;

// PLplot calls this on a fatal error and ends the process with the returned value. With no plot in
// progress the name is empty and nothing is removed.
int on_plplot_exit(const char *message) {
    if (!g_plot_in_progress.empty()) std::remove(g_plot_in_progress.c_str());
    std::fprintf(stderr, "zavo: error: the plot failed: %s\n", message);
    return 1;
}

void draw(const PlotRequest &request) {
    const Plot &plot = *request.plot;
    // Set before the first PLplot call, so that a failure while the device is being opened also
    // finds the name.
    g_plot_in_progress = request.file;
    plsexit(on_plplot_exit);

    // Device, file name and page size have to be given before plinit, which opens the output with
    // them.
    plsdev(request.device);
    plsfnam(request.file);
    // one page whatever the number of spectra: pixels for PNG, points
    // (1/72 inch) for SVG and PDF
    plspage(0, 0, 1100, 900, 0, 0);
    plotting::set_colours(plot.spectra.size());
    plinit();
    plschr(0, plotting::kTextScale);
    plotting::Figure figure(plot);
    figure.draw();
    plend();

    // plend has closed the finished file, so a later PLplot failure must not delete it.
    g_plot_in_progress.clear();
}

}  // namespace
}  // namespace zavo_host

extern "C" __attribute__((visibility("default"))) int zavo_plot_has_device(
    const zavo_host::PlotRequest *request, char *error, std::size_t error_size) {
    using namespace zavo_host;
    if (!is_current(*request, kPlotWriterVersion)) return kPlotStale;
    return without_exceptions(
        [&] { return have_device(request->device) ? kPlotDone : kPlotNoDevice; }, kPlotFailed,
        error, error_size);
}

extern "C" __attribute__((visibility("default"))) int zavo_plot_write(
    const zavo_host::PlotRequest *request, char *error, std::size_t error_size) {
    using namespace zavo_host;
    if (!is_current(*request, kPlotWriterVersion)) return kPlotStale;
    return without_exceptions(
        [&] {
            draw(*request);
            return kPlotDone;
        },
        kPlotFailed, error, error_size);
}
