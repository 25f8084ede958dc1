#include "plot.h"

#include <plplot.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "plot_colours.h"
#include "plot_figure.h"
#include "plot_marks.h"

namespace zavo_host {
namespace {

// The cairo device for the file's extension, or "" if none fits.
std::string device_for(const std::string &path) {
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

bool have_device(const std::string &device) {
    // the caller provides the arrays; on input the count is their capacity
    std::vector<const char *> menu(256), names(256);
    const char **menu_p = menu.data();
    const char **names_p = names.data();
    int count = static_cast<int>(names.size());
    plgDevs(&menu_p, &names_p, &count);
    for (int i = 0; i < count; ++i)
        if (names[static_cast<std::size_t>(i)] != nullptr &&
            device == names[static_cast<std::size_t>(i)])
            return true;
    return false;
}

// The temporary file PLplot writes, removed should PLplot abort the process.
std::string g_plot_in_progress;

int on_plplot_exit(const char *message) {
    if (!g_plot_in_progress.empty()) std::remove(g_plot_in_progress.c_str());
    std::fprintf(stderr, "zavo: error: the plot failed: %s\n", message);
    return 1;
}

}  // namespace

void check_plot_path(const std::string &path) {
    const std::string device = device_for(path);
    if (device.empty())
        throw UsageError("--plot " + path + ": the plot must be a .png, .svg or .pdf file");
    if (!have_device(device))
        throw HostError(path + ": PLplot lacks its " + device +
                        " device (install plplot-driver-cairo)");
}

void write_plot(const OutputFile &out, const Plot &plot) {
    const std::string &path = out.destination();
    check_plot_path(path);
    if (plot.spectra.empty()) throw HostError(path + ": nothing to plot");
    g_plot_in_progress = out.temporary_path();
    plsexit(on_plplot_exit);

    plsdev(device_for(path).c_str());
    plsfnam(out.temporary_path().c_str());
    // one page whatever the number of spectra: pixels for PNG, points
    // (1/72 inch) for SVG and PDF
    plspage(0, 0, 1100, 900, 0, 0);
    plotting::set_colours(plot.spectra.size());
    plinit();
    plschr(0, plotting::kTextScale);
    plotting::Figure figure(plot);
    figure.draw();
    plend();

    g_plot_in_progress.clear();
}

}  // namespace zavo_host
