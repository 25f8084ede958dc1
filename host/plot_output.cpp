/*
 * Picks a cairo device from a plot's path and hands the drawing to the plot module through a
 * PlotRequest, turning the module's result codes into exceptions. check_plot_path only asks
 * whether the device is there, so it can run before any costly work; write_plot repeats that check
 * and then has the plot drawn to the temporary file.
 */
#include "plot_output.h"

#include <cctype>
#include <cstring>

#include "errors.h"
#include "module_loader.h"
#include "plot_writer.h"

namespace zavo_host {
namespace {

// The cairo device for the file's extension, or "" if none fits.
std::string device_for(const std::string &path) {
    // Only the path's tail is lowered, so PLOT.PNG matches; the suffixes passed in must be lower
    // case.
    auto ends_with = [&](const char *suffix) {
        std::size_t n = std::strlen(suffix);
        if (path.size() < n) return false;
        std::string tail = path.substr(path.size() - n);
        for (char &c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return tail == suffix;
    };
    if (ends_with(".png")) return "pngcairo";
    if (ends_with(".svg")) return "svgcairo";
    if (ends_with(".pdf")) return "pdfcairo";
    return "";
}

HostError stale_module() {
    return HostError("the program's module plot.so is of another build of zavo");
}

}  // namespace

std::optional<PlotView> parse_plot_view(const std::string &name) {
    if (name == "eps") return PlotView::eps;
    if (name == "sigma") return PlotView::sigma;
    if (name == "modulus") return PlotView::modulus;
    if (name == "tand") return PlotView::tand;
    if (name == "cole") return PlotView::cole;
    return std::nullopt;
}

void check_plot_path(const std::string &path) {
    const std::string device = device_for(path);
    if (device.empty())
        throw UsageError("--plot " + path + ": the plot must be a .png, .svg or .pdf file");
    // The request only borrows the device name, so `device` must stay alive until the module call
    // returns.
    PlotRequest request;
    request.device = device.c_str();
    // Starts empty, so the message below is well formed even if the module writes no text.
    char error[1024] = "";
    switch (ZAVO_MODULE_ENTRY("plot", zavo_plot_has_device)(&request, error, sizeof error)) {
        case kPlotDone: return;
        case kPlotStale: throw stale_module();
        case kPlotNoDevice:
            throw HostError(path + ": PLplot lacks its " + device +
                            " device (install plplot-driver-cairo)");
        default: throw HostError(path + ": the plot failed: " + error);
    }
}

void write_plot(const OutputFile &out, const Plot &plot) {
    const std::string &path = out.destination();
    check_plot_path(path);
    // Figure calls spectra.front() without a check, so an empty plot has to stop here.
    if (plot.spectra.empty()) throw HostError(path + ": nothing to plot");
    // Taken from the destination's extension, not from the temporary file's name.
    const std::string device = device_for(path);
    PlotRequest request;
    request.device = device.c_str();
    request.file = out.temporary_path().c_str();
    request.plot = &plot;
    char error[1024] = "";
    switch (ZAVO_MODULE_ENTRY("plot", zavo_plot_write)(&request, error, sizeof error)) {
        case kPlotDone: return;
        case kPlotStale: throw stale_module();
        default: throw HostError(path + ": the plot failed: " + error);
    }
}

}  // namespace zavo_host
