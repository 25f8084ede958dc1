#include "plot.h"

#include <plplot.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "errors.h"
#include "frequency_range.h"
#include "report.h"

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
        if (names[static_cast<std::size_t>(i)] != nullptr && device == names[static_cast<std::size_t>(i)])
            return true;
    return false;
}

// PLplot treats '#' as its escape character.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '#') out += '#';
        out += c;
    }
    return out;
}

// Character heights relative to the default: labels, and the data symbols.
constexpr double kTextScale = 0.85, kSymbolScale = 0.55;

std::vector<double> log10_of(const std::vector<double> &v) {
    std::vector<double> out;
    for (double x : v) out.push_back(x > 0 ? std::log10(x) : std::nan(""));
    return out;
}

// Draws x, y as a line, leaving out the points that are not positive.
void line_of_positive(const std::vector<double> &lx, const std::vector<double> &ly) {
    std::vector<double> x, y;
    auto flush = [&] {
        if (x.size() > 1) plline(static_cast<PLINT>(x.size()), x.data(), y.data());
        x.clear();
        y.clear();
    };
    for (std::size_t i = 0; i < lx.size(); ++i) {
        if (std::isfinite(lx[i]) && std::isfinite(ly[i])) {
            x.push_back(lx[i]);
            y.push_back(ly[i]);
        } else {
            flush();
        }
    }
    flush();
}

void points_of_positive(const std::vector<double> &lx, const std::vector<double> &ly,
                        const char *symbol) {
    plschr(0, kSymbolScale);
    for (std::size_t i = 0; i < lx.size(); ++i)
        if (std::isfinite(lx[i]) && std::isfinite(ly[i])) plstring(1, &lx[i], &ly[i], symbol);
    plschr(0, kTextScale);
}

// The temporary file PLplot writes, removed should PLplot abort the process.
std::string g_plot_in_progress;

int on_plplot_exit(const char *message) {
    if (!g_plot_in_progress.empty()) std::remove(g_plot_in_progress.c_str());
    std::fprintf(stderr, "zavo: the plot failed: %s\n", message);
    return 1;
}

constexpr int kAxes = 1, kReal = 2, kImag = 3;
const char *const kSymbol = "○";

void draw_panel(const PlotPanel &panel) {
    const std::vector<double> lf = log10_of(panel.frequency), lr = log10_of(panel.eps_real),
                              li = log10_of(panel.eps_imag);
    const std::vector<double> cf = log10_of(panel.fit_frequency), cr = log10_of(panel.fit_real),
                              ci = log10_of(panel.fit_imag);
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    for (const auto *v : {&lf, &cf})
        for (double x : *v)
            if (std::isfinite(x)) xmin = std::min(xmin, x), xmax = std::max(xmax, x);
    for (const auto *v : {&lr, &li, &cr, &ci})
        for (double y : *v)
            if (std::isfinite(y)) ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    if (!(xmin < xmax)) xmin -= 0.5, xmax += 0.5;
    if (!(ymin < ymax)) ymin -= 0.5, ymax += 0.5;
    const double ypad = 0.05 * (ymax - ymin);

    pladv(0);
    plvpor(0.1, 0.95, 0.14, 0.88);
    plwind(xmin, xmax, ymin - ypad, ymax + ypad);
    plcol0(kAxes);
    plwidth(1.0);
    plbox("bcnlst", 0, 0, "bcnlstv", 0, 0);
    pllab("frequency (Hz)", "ε′, ε″", escaped(panel.title).c_str());

    plwidth(2.0);
    plcol0(kReal);
    points_of_positive(lf, lr, kSymbol);
    line_of_positive(cf, cr);
    plcol0(kImag);
    points_of_positive(lf, li, kSymbol);
    line_of_positive(cf, ci);

    const PLINT opt[4] = {PL_LEGEND_SYMBOL, PL_LEGEND_LINE, PL_LEGEND_SYMBOL, PL_LEGEND_LINE};
    const char *text[4] = {"ε′ data", "ε′ fit", "ε″ data", "ε″ fit"};
    const PLINT colors[4] = {kReal, kReal, kImag, kImag};
    const PLINT styles[4] = {1, 1, 1, 1};
    const PLFLT widths[4] = {2, 2, 2, 2};
    const PLFLT scales[4] = {kSymbolScale / kTextScale, 1, kSymbolScale / kTextScale, 1};
    const PLINT numbers[4] = {1, 1, 1, 1};
    const char *symbols[4] = {kSymbol, "", kSymbol, ""};
    PLFLT width = 0, height = 0;
    plwidth(1.0);
    pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, 0.02, 0.03, 0.08, 0,
             kAxes, 1, 0, 0, 4, opt, 0.6, 0.9, 2.0, 0.0, colors, text, nullptr, nullptr,
             nullptr, nullptr, colors, styles, widths, colors, scales, numbers, symbols);
}

}  // namespace

std::vector<PlotPanel> fit_panels(const Plugin &plugin, const FunctionInfo &function,
                                  const std::vector<Spectrum> &spectra, const std::vector<FitResult> &fits) {
    std::vector<PlotPanel> panels;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const Spectrum &s = spectra[i];
        PlotPanel panel;
        panel.title = function.name + "  " + std::filesystem::path(s.file).filename().string() +
                      "  χ² = " + format_number("%.3g", fits[i].chi2);
        panel.frequency = s.frequency;
        panel.eps_real = s.eps_real;
        panel.eps_imag = s.eps_imag;
        const auto [lo, hi] = std::minmax_element(s.frequency.begin(), s.frequency.end());
        panel.fit_frequency = log_spaced(*lo, *hi, 400);
        const std::vector<double> curve = evaluate(plugin, function, panel.fit_frequency, fits[i].values);
        for (std::size_t k = 0; k < panel.fit_frequency.size(); ++k) {
            panel.fit_real.push_back(curve[2 * k]);
            panel.fit_imag.push_back(curve[2 * k + 1]);
        }
        panels.push_back(std::move(panel));
    }
    return panels;
}

void check_plot_path(const std::string &path) {
    const std::string device = device_for(path);
    if (device.empty()) throw HostError(path + ": the plot must be a .png or .svg file");
    if (!have_device(device))
        throw HostError(path + ": PLplot lacks its " + device +
                        " device (install plplot-driver-cairo)");
}

void write_plot(const OutputFile &out, const std::vector<PlotPanel> &panels) {
    const std::string &path = out.destination();
    check_plot_path(path);
    g_plot_in_progress = out.temporary_path();
    plsexit(on_plplot_exit);

    const PLINT panel_height = 420;
    plsdev(device_for(path).c_str());
    plsfnam(out.temporary_path().c_str());
    plspage(0, 0, 900, panel_height * static_cast<PLINT>(panels.size()), 0, 0);
    plscol0(0, 255, 255, 255);  // background
    plscol0(kAxes, 0, 0, 0);
    plscol0(kReal, 31, 90, 180);
    plscol0(kImag, 200, 60, 40);
    plssub(1, static_cast<PLINT>(panels.size()));
    plinit();
    plschr(0, kTextScale);
    for (const PlotPanel &panel : panels) draw_panel(panel);
    plend();

    g_plot_in_progress.clear();
}

}  // namespace zavo_host
