#include "plot.h"

#include <plplot.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "names.h"

namespace zavo_host {
namespace {

// The plug-in's vacuum permittivity, F/cm: conductivities are in S/cm.
constexpr double kEpsilon0 = 8.854187817e-14;
constexpr double kTwoPi = 6.283185307179586;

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

// PLplot treats '#' as its escape character.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '#') out += '#';
        out += c;
    }
    return out;
}

std::string format(const char *fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

// A legend's name: at most `width` characters, the middle elided.
std::string shortened(const std::string &name, std::size_t width) {
    if (display_width(name) <= width) return name;
    // cut at code-point boundaries: UTF-8 continuation bytes are 10xxxxxx
    auto prefix_of = [&](std::size_t chars) {
        std::size_t at = 0, seen = 0;
        while (at < name.size() && seen < chars) {
            ++at;
            while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
            ++seen;
        }
        return at;
    };
    const std::size_t total = display_width(name), head = (width - 1) / 2, tail = width - 1 - head;
    return name.substr(0, prefix_of(head)) + "…" + name.substr(prefix_of(total - tail));
}

// The names of a series told apart: what all share before and after the
// part that differs, cut where a word or number ends, as one pattern
// ("run_*_K.csv"), and each name's own part ("250", "255", ...).
struct SeriesNames {
    std::string pattern;             // "" if the names share nothing worth saying
    std::vector<std::string> parts;  // the names themselves then
};

SeriesNames series_names(const std::vector<std::string> &names) {
    SeriesNames out{"", names};
    if (names.size() < 2) return out;
    std::size_t prefix = names.front().size(), suffix = names.front().size();
    for (const std::string &n : names) {
        const std::string &f = names.front();
        std::size_t p = 0;
        while (p < prefix && p < n.size() && n[p] == f[p]) ++p;
        prefix = p;
        std::size_t s = 0;
        while (s < suffix && s < n.size() && n[n.size() - 1 - s] == f[f.size() - 1 - s]) ++s;
        suffix = s;
    }
    // a cut inside a word, a number or a UTF-8 sequence moves out of it
    auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80) != 0;
    };
    const std::string &f = names.front();
    while (prefix > 0 && word(f[prefix - 1])) --prefix;
    while (suffix > 0 && word(f[f.size() - suffix])) --suffix;
    std::vector<std::string> parts;
    for (const std::string &n : names) {
        if (prefix + suffix >= n.size()) return out;  // a name would vanish
        parts.push_back(n.substr(prefix, n.size() - prefix - suffix));
    }
    if (prefix + suffix == 0) return out;
    return {f.substr(0, prefix) + "*" + f.substr(f.size() - suffix), parts};
}

// ---- colours (cmap0 indices) ------------------------------------------------

constexpr PLINT kWhite = 0, kBlack = 1, kGrey = 2, kShade = 3, kData = 4, kFit = 5;
constexpr PLINT kFirstContribution = 6, kContributionColours = 8;
constexpr PLINT kFirstFile = kFirstContribution + kContributionColours;

// Viridis at nine evenly spaced points; a series uses the first 85 % of it,
// leaving out the pale yellow end, which is hard to see on white.
constexpr double kViridis[9][3] = {{0x44, 0x01, 0x54}, {0x47, 0x2D, 0x7B}, {0x3B, 0x52, 0x8B},
                                   {0x2C, 0x72, 0x8E}, {0x21, 0x90, 0x8C}, {0x27, 0xAD, 0x81},
                                   {0x5D, 0xC8, 0x63}, {0xAA, 0xDC, 0x32}, {0xFD, 0xE7, 0x25}};
constexpr double kViridisUsed = 0.85;

void viridis(double t, PLINT rgb[3]) {
    const double x = std::clamp(t, 0.0, 1.0) * 8;
    const int k = std::min(7, static_cast<int>(x));
    const double w = x - k;
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<PLINT>(std::lround((1 - w) * kViridis[k][c] + w * kViridis[k + 1][c]));
}

// The colour of spectrum i of n.
double series_position(std::size_t i, std::size_t n) {
    return n < 2 ? 0.0 : kViridisUsed * static_cast<double>(i) / static_cast<double>(n - 1);
}

void set_colours(std::size_t spectra) {
    plscmap0n(kFirstFile + static_cast<PLINT>(spectra));
    plscol0(kWhite, 255, 255, 255);
    plscol0(kBlack, 0, 0, 0);
    plscol0(kGrey, 110, 110, 110);
    plscol0(kShade, 232, 232, 232);
    plscol0(kData, 31, 90, 180);
    plscol0(kFit, 200, 40, 30);
    // the element contributions: Okabe and Ito's colours, distinct for
    // colour-blind readers too
    const PLINT contribution[kContributionColours][3] = {
        {230, 159, 0},  {86, 180, 233}, {0, 158, 115}, {204, 121, 167},
        {240, 228, 66}, {0, 114, 178},  {213, 94, 0},  {120, 120, 120}};
    for (PLINT k = 0; k < kContributionColours; ++k)
        plscol0(kFirstContribution + k, contribution[k][0], contribution[k][1], contribution[k][2]);
    for (std::size_t i = 0; i < spectra; ++i) {
        PLINT rgb[3];
        viridis(series_position(i, spectra), rgb);
        plscol0(kFirstFile + static_cast<PLINT>(i), rgb[0], rgb[1], rgb[2]);
    }
    // the colour bar's gradient: the part of viridis the series uses
    PLFLT at[9], r[9], g[9], b[9];
    for (int k = 0; k < 9; ++k) {
        PLINT rgb[3];
        viridis(kViridisUsed * k / 8.0, rgb);
        at[k] = k / 8.0;
        r[k] = rgb[0] / 255.0;
        g[k] = rgb[1] / 255.0;
        b[k] = rgb[2] / 255.0;
    }
    plscmap1l(1, 9, at, r, g, b, nullptr);
}

// ---- what a panel shows --------------------------------------------------------

using Transform = double (*)(double f, double re, double im);

struct Part {
    const char *label;
    Transform of;
};

std::vector<Part> parts_of(PlotView view) {
    switch (view) {
        case PlotView::eps:
            return {{"ε′", [](double, double re, double) { return re; }},
                    {"ε″", [](double, double, double im) { return im; }}};
        case PlotView::sigma:
            // sigma* = i omega eps0 eps* = omega eps0 (eps'' + i eps')
            return {{"σ′ (S/cm)",
                     [](double f, double, double im) { return kTwoPi * f * kEpsilon0 * im; }},
                    {"σ″ (S/cm)",
                     [](double f, double re, double) { return kTwoPi * f * kEpsilon0 * re; }}};
        case PlotView::modulus:
            // M* = 1 / (eps' - i eps'') = (eps' + i eps'') / |eps*|^2
            return {{"M′", [](double, double re, double im) { return re / (re * re + im * im); }},
                    {"M″", [](double, double re, double im) { return im / (re * re + im * im); }}};
        case PlotView::tand:
            return {{"tan δ", [](double, double re, double im) { return im / re; }}};
        case PlotView::cole: return {};
    }
    return {};
}

// ---- drawing budget --------------------------------------------------------------

// At most this many markers and line vertices per panel, over all spectra:
// enough for the eye, small enough that a vector file of any series or of a
// spectrum of millions of points stays a few megabytes.
constexpr std::size_t kMarkerBudget = 4000, kLineBudget = 20000;
constexpr std::size_t kMostMarkers = 2000, kFewestMarkers = 20;
constexpr std::size_t kMostLine = 1000, kFewestLine = 60;

// The indices drawn of `n` points: all, or `cap` spread evenly over them.
std::vector<std::size_t> thinned(std::size_t n, std::size_t cap) {
    std::vector<std::size_t> at;
    if (n <= cap) {
        for (std::size_t i = 0; i < n; ++i) at.push_back(i);
        return at;
    }
    for (std::size_t k = 0; k < cap; ++k)
        at.push_back(static_cast<std::size_t>(std::llround(
            static_cast<double>(k) * static_cast<double>(n - 1) / static_cast<double>(cap - 1))));
    return at;
}

std::size_t share(std::size_t budget, std::size_t spectra, std::size_t least, std::size_t most) {
    return std::clamp(budget / std::max<std::size_t>(spectra, 1), least, most);
}

// ---- axes -------------------------------------------------------------------------

struct Range {
    double lo = INFINITY, hi = -INFINITY;
    void add(double v) {
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    }
    bool empty() const { return !(lo <= hi); }
    // padded by a fraction of the span; an empty or zero-width range widened
    Range padded(double fraction, double least) const {
        if (empty()) return {-least, least};
        const double pad = std::max(fraction * (hi - lo), hi == lo ? least : 0.0);
        return {lo - pad, hi + pad};
    }
};

// What a log axis shows of v: log10 v, or NaN for v <= 0 and non-finite v.
double on_log_axis(double v) { return v > 0 && std::isfinite(v) ? std::log10(v) : NAN; }

// Labels a linear axis with the shortest form of each value, without the
// common exponent PLplot would set apart beside the axis.
// `scale`, where given, points at a power of ten the values are shown in
// units of.
void plain_label(PLINT, PLFLT value, char *label, PLINT length, PLPointer scale) {
    const std::size_t size = static_cast<std::size_t>(length);
    if (scale != nullptr) value /= *static_cast<const double *>(scale);
    const double a = std::fabs(value);
    // zero as the axis' rounding leaves it
    if (a < 1e-12) {
        std::snprintf(label, size, "0");
        return;
    }
    if (a >= 1e-3 && a < 1e4) {
        std::snprintf(label, size, "%.4g", value);
        return;
    }
    // m×10^e, in PLplot's superscript escapes
    const int e = static_cast<int>(std::floor(std::log10(a)));
    const double m = value / std::pow(10.0, e);
    std::snprintf(label, size, "%.2g×10#u%d#d", m, e);
}

// A log axis over less than two decades shows too few of PLplot's labels
// (one per decade): label it at the multiples of the powers of ten instead,
// the rounder first (1, 2, 5, 3, ...), each at least a tenth of the axis
// from the others.  Returns false where PLplot's own labels do.
bool label_short_log_axis(const Range &y) {
    const double decades = std::floor(y.hi) - std::ceil(y.lo) + 1;
    if (decades >= 2) return false;
    const double gap = 0.1 * (y.hi - y.lo);
    std::vector<double> taken;
    for (int m : {1, 2, 5, 3, 4, 6, 7, 8, 9})
        for (double n = std::floor(y.lo); n <= std::ceil(y.hi); ++n) {
            const double at = n + std::log10(static_cast<double>(m));
            if (at < y.lo || at > y.hi) continue;
            if (std::any_of(taken.begin(), taken.end(),
                            [&](double t) { return std::fabs(t - at) < gap; }))
                continue;
            taken.push_back(at);
            // plain numbers from 0.01 to 9999, else m×10^n
            const std::string power = "10#u" + format("%.0f", n) + "#d";
            const std::string text = n >= -2 && n <= 3 ? format("%g", m * std::pow(10.0, n))
                                     : m == 1          ? power
                                                       : std::to_string(m) + "×" + power;
            plmtex("lv", 0.6, (at - y.lo) / (y.hi - y.lo), 1.0, text.c_str());
        }
    return true;
}

struct Viewport {
    double x0, x1, y0, y1;
};

// Character heights relative to PLplot's default.
constexpr double kTextScale = 0.8, kSymbolScale = 0.45, kSmallText = 0.65;
const char *const kMarkerReal = "○";
const char *const kMarkerImag = "×";

void markers(const std::vector<double> &x, const std::vector<double> &y, PLINT colour,
             const char *symbol, double scale) {
    std::vector<double> px, py;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) px.push_back(x[i]), py.push_back(y[i]);
    if (px.empty()) return;
    plcol0(colour);
    plschr(0, scale);
    plstring(static_cast<PLINT>(px.size()), px.data(), py.data(), symbol);
    plschr(0, kTextScale);
}

// Draws x, y as a line, broken where a point is not finite.
void line(const std::vector<double> &x, const std::vector<double> &y, PLINT colour, double width) {
    plcol0(colour);
    plwidth(width);
    std::vector<double> px, py;
    auto flush = [&] {
        if (px.size() > 1) plline(static_cast<PLINT>(px.size()), px.data(), py.data());
        px.clear();
        py.clear();
    };
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            px.push_back(x[i]);
            py.push_back(y[i]);
        } else {
            flush();
        }
    }
    flush();
    plwidth(1.0);
}

// ---- the figure --------------------------------------------------------------------

struct Figure {
    const Plot &plot;
    std::size_t markers_per_spectrum, line_per_spectrum;
    std::vector<std::vector<std::size_t>> drawn;  // the data points drawn, per spectrum
    Range frequency;                              // log10 Hz
    std::vector<std::string> notes;
    bool series;

    explicit Figure(const Plot &p)
        : plot(p),
          markers_per_spectrum(
              share(kMarkerBudget, p.spectra.size(), kFewestMarkers, kMostMarkers)),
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
            notes.push_back(std::to_string(markers_per_spectrum) + " of " +
                            std::to_string(largest) + " points drawn (the fit used all)");
        else if (thinned_spectra > 0)
            notes.push_back("points of " + std::to_string(thinned_spectra) +
                            " spectra thinned to " + std::to_string(markers_per_spectrum) +
                            " each for drawing (the fits used all)");
        frequency = frequency.padded(0.02, 0.5);
    }

    PLINT colour_of(std::size_t i) const {
        return series ? kFirstFile + static_cast<PLINT>(i) : kData;
    }
    PLINT fit_colour_of(std::size_t i) const {
        return series ? kFirstFile + static_cast<PLINT>(i) : kFit;
    }
    double marker_scale() const {
        return series && plot.spectra.size() > 20 ? 0.7 * kSymbolScale : kSymbolScale;
    }

    // A curve's transform on a log axis, thinned to `cap` points.
    static void transformed(const Permittivity &c, Transform of, std::size_t cap,
                            std::vector<double> &x, std::vector<double> &y) {
        x.clear();
        y.clear();
        for (std::size_t i : thinned(c.frequency.size(), cap)) {
            x.push_back(on_log_axis(c.frequency[i]));
            y.push_back(on_log_axis(of(c.frequency[i], c.real[i], c.imag[i])));
        }
    }

    // Shades the frequencies the fit left out and marks the window's edges.
    void mark_window(const Range &y) const {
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
        pllsty(2);
        plcol0(kGrey);
        for (double edge : {lo, hi})
            if (edge > frequency.lo && edge < frequency.hi) {
                PLFLT x[2] = {edge, edge}, yy[2] = {y.lo, y.hi};
                plline(2, x, yy);
            }
        pllsty(1);
    }

    // A lone element's contribution is the fit itself.
    bool draw_contributions() const {
        return !series && plot.spectra.front().contributions.size() > 1;
    }

    bool has_window() const { return plot.fit_min > 0 || std::isfinite(plot.fit_max); }

    // A log-log panel of one part of the view against frequency.
    void frequency_panel(const Part &part, const Viewport &vp, bool bottom) {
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
                    line(x, v, kFirstContribution + static_cast<PLINT>(e % kContributionColours),
                         1.0);
                }
            x.clear();
            v.clear();
            for (std::size_t i : drawn[k]) {
                x.push_back(on_log_axis(s.data.frequency[i]));
                v.push_back(
                    on_log_axis(part.of(s.data.frequency[i], s.data.real[i], s.data.imag[i])));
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
        plbox(bottom ? "bcnlst" : "bclst", 0, 0, own_labels ? "bclst" : "bcnlstv", 0, 0);
        plmtex("l", 6.5, 0.5, 0.5, part.label);
        if (bottom) plmtex("b", 2.6, 0.5, 0.5, "frequency (Hz)");
    }

    // eps'' against eps', linear axes.
    void cole_panel(const Viewport &vp) {
        Range x, y;
        for (const PlotSpectrum &s : plot.spectra) {
            for (double v : s.data.real) x.add(v);
            for (double v : s.data.imag) y.add(v);
            for (double v : s.fit.real) x.add(v);
            for (double v : s.fit.imag) y.add(v);
        }
        x.lo = std::min(x.lo, 0.0);
        y.lo = std::min(y.lo, 0.0);
        x = x.padded(0.04, 1);
        y = y.padded(0.04, 1);
        plvpor(vp.x0, vp.x1, vp.y0, vp.y1);
        plwind(x.lo, x.hi, y.lo, y.hi);
        std::vector<double> px, py;
        for (std::size_t k = 0; k < plot.spectra.size(); ++k) {
            const PlotSpectrum &s = plot.spectra[k];
            if (draw_contributions())
                for (std::size_t e = 0; e < s.contributions.size(); ++e) {
                    const Permittivity &c = s.contributions[e].curve;
                    px.clear();
                    py.clear();
                    for (std::size_t i : thinned(c.frequency.size(), line_per_spectrum))
                        px.push_back(c.real[i]), py.push_back(c.imag[i]);
                    line(px, py, kFirstContribution + static_cast<PLINT>(e % kContributionColours),
                         1.0);
                }
            px.clear();
            py.clear();
            for (std::size_t i : drawn[k])
                px.push_back(s.data.real[i]), py.push_back(s.data.imag[i]);
            markers(px, py, colour_of(k), kMarkerReal, marker_scale());
        }
        for (std::size_t k = 0; k < plot.spectra.size(); ++k) {
            const Permittivity &c = plot.spectra[k].fit;
            px.clear();
            py.clear();
            for (std::size_t i : thinned(c.frequency.size(), line_per_spectrum))
                px.push_back(c.real[i]), py.push_back(c.imag[i]);
            line(px, py, fit_colour_of(k), series ? 1.2 : 1.6);
        }
        plcol0(kBlack);
        plslabelfunc(plain_label, nullptr);
        plbox("bcnost", 0, 0, "bcnostv", 0, 0);
        plslabelfunc(nullptr, nullptr);
        plmtex("l", 6.5, 0.5, 0.5, "ε″");
        plmtex("b", 3.2, 0.5, 0.5, "ε′");
    }

    // The weighted residuals against frequency, linear, symmetric about 0.
    void residual_panel(const Viewport &vp) {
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
                markers(x, v, series ? colour_of(k) : (symbol == kMarkerReal ? kData : kFit),
                        symbol, marker_scale());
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
        plslabelfunc(plain_label, &scale);
        plbox("bcnlst", 0, 0, "bcnostv", 0, 0);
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

    std::string title() const {
        std::string t = escaped(plot.title);
        if (!series) {
            const PlotSpectrum &s = plot.spectra.front();
            t += "   " + escaped(s.label);
            if (std::isfinite(s.reduced_chi2))
                t += "   reduced χ² = " + format("%.3g", s.reduced_chi2);
            return t;
        }
        Range chi2;
        for (const PlotSpectrum &s : plot.spectra) chi2.add(s.reduced_chi2);
        t += "   " + std::to_string(plot.spectra.size()) + " spectra";
        if (!chi2.empty())
            t += chi2.lo == chi2.hi ? "   reduced χ² = " + format("%.3g", chi2.lo)
                                    : "   reduced χ² " + format("%.3g", chi2.lo) + " to " +
                                          format("%.3g", chi2.hi);
        return t;
    }

    // The legend of a single spectrum: data, fit, contributions, window.
    void single_legend() const {
        const PlotSpectrum &s = plot.spectra.front();
        std::vector<std::string> text = {"data", "fit"};
        std::vector<PLINT> opt = {PL_LEGEND_SYMBOL, PL_LEGEND_LINE};
        std::vector<PLINT> colour = {kData, kFit};
        std::vector<PLFLT> width = {1, 1.6};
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

    SeriesNames names() const {
        std::vector<std::string> labels;
        for (const PlotSpectrum &s : plot.spectra) labels.push_back(s.label);
        return series_names(labels);
    }

    // The names' common pattern above the legend or the colour bar.
    static void legend_title(const std::string &pattern) {
        if (pattern.empty()) return;
        plschr(0, kSmallText);
        plcol0(kBlack);
        // each side of the '*' shortened on its own, so that the '*' stays
        const std::size_t star = pattern.find('*');
        const std::string text =
            shortened(pattern.substr(0, star), 16) + "*" + shortened(pattern.substr(star + 1), 12);
        plptex(kLegendLeft + 0.005, 0.925, 1, 0, 0, escaped(text).c_str());
        plschr(0, kTextScale);
    }

    void series_legend() const {
        const std::size_t n = plot.spectra.size();
        const SeriesNames named = names();
        std::vector<std::string> text;
        std::vector<PLINT> opt, colour;
        std::vector<PLFLT> width;
        const std::size_t columns = n <= kLegendRows ? 1 : 2;
        for (std::size_t i = 0; i < n; ++i) {
            text.push_back(shortened(named.parts[i], columns == 1 ? 24 : 9));
            opt.push_back(PL_LEGEND_SYMBOL | PL_LEGEND_LINE);
            colour.push_back(colour_of(i));
            width.push_back(1.2);
        }
        legend(text, opt, colour, width, columns);
        legend_title(named.pattern);
    }

    // Up to this many files one legend column, up to twice as many two; a
    // longer series gets a colour bar instead.
    static constexpr std::size_t kLegendRows = 18;

    void legend(std::vector<std::string> text, const std::vector<PLINT> &opt,
                const std::vector<PLINT> &colour, const std::vector<PLFLT> &width,
                std::size_t columns) const {
        const std::size_t n = text.size();
        std::vector<const char *> text_p, symbols;
        for (std::string &t : text) {
            t = escaped(t);
            text_p.push_back(t.c_str());
            symbols.push_back(kMarkerReal);
        }
        const std::vector<PLINT> styles(n, 1), box_patterns(n, 0), numbers(n, 1),
            text_colour(n, kBlack);
        const std::vector<PLFLT> symbol_scales(n, kSymbolScale / kTextScale), box_scales(n, 0.8),
            box_widths(n, 1);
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

    static constexpr double kLegendLeft = 0.785;

    // A long series: a colour bar by file number, the first and last named.
    // Discrete shades (plfill), as the files are; the cairo driver's
    // gradient would also keep its pattern until exit.
    void colour_bar() const {
        const std::size_t n = plot.spectra.size();
        plvpor(0, 1, 0, 1);
        plwind(0, 1, 0, 1);
        PLFLT w = 0, h = 0;
        const char *axis_opts[1] = {"bcvtmi"};
        PLFLT ticks[1] = {0};
        PLINT sub_ticks[1] = {0};
        // one shade per file, its edges half-way between the file numbers
        std::vector<PLFLT> edges;
        for (std::size_t k = 0; k <= n; ++k) edges.push_back(static_cast<PLFLT>(k) + 0.5);
        PLINT n_values[1] = {static_cast<PLINT>(edges.size())};
        const PLFLT *values[1] = {edges.data()};
        PLINT label_opts[1] = {PL_COLORBAR_LABEL_TOP};
        const char *labels[1] = {"file"};
        plcolorbar(&w, &h, PL_COLORBAR_SHADE | PL_COLORBAR_LABEL_TOP,
                   PL_POSITION_TOP | PL_POSITION_LEFT | PL_POSITION_INSIDE | PL_POSITION_SUBPAGE,
                   kLegendLeft + 0.01, 0.14, 0.025, 0.38, kWhite, kBlack, 1, 0, 0, 0, 0, 1,
                   label_opts, labels, 1, axis_opts, ticks, sub_ticks, n_values, values);
        const SeriesNames named = names();
        legend_title(named.pattern);
        plschr(0, kSmallText);
        const std::string first = "1: " + escaped(shortened(named.parts.front(), 24));
        const std::string last =
            std::to_string(n) + ": " + escaped(shortened(named.parts.back(), 24));
        plptex(kLegendLeft + 0.005, 0.39, 1, 0, 0, first.c_str());
        plptex(kLegendLeft + 0.005, 0.365, 1, 0, 0, last.c_str());
        plschr(0, kTextScale);
    }

    void draw() {
        pladv(0);
        const bool two_parts = plot.view != PlotView::tand && plot.view != PlotView::cole;
        const double x0 = 0.12, x1 = 0.76;
        Viewport top{x0, x1, 0, 0.91};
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
};

// The temporary file PLplot writes, removed should PLplot abort the process.
std::string g_plot_in_progress;

int on_plplot_exit(const char *message) {
    if (!g_plot_in_progress.empty()) std::remove(g_plot_in_progress.c_str());
    std::fprintf(stderr, "zavo: error: the plot failed: %s\n", message);
    return 1;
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
    if (device.empty()) throw HostError(path + ": the plot must be a .png, .svg or .pdf file");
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
    set_colours(plot.spectra.size());
    plinit();
    plschr(0, kTextScale);
    Figure figure(plot);
    figure.draw();
    plend();

    g_plot_in_progress.clear();
}

}  // namespace zavo_host
