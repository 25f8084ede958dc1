#include "plot_axes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plot_labels.h"
#include "text_format.h"

namespace zavo_host::plotting {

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
    // The exponent comes from the magnitude and the sign stays in m: -25000 gives e = 4 and m =
    // -2.5.
    const double m = value / std::pow(10.0, e);
    std::snprintf(label, size, "%.2g×10#u%d#d", m, e);
}

namespace {

// A label of a log axis: at, in log10 of the value, and its text.
struct Label {
    double at;
    std::string text;
};

// The label of m×10^n: plain numbers from 0.01 to 9999, else m×10^n.
std::string power_text(int m, double n) {
    const std::string power = "10#u" + format_number("%.0f", n) + "#d";
    return n >= -2 && n <= 3 ? format_number("%g", m * std::pow(10.0, n))
           : m == 1          ? power
                             : std::to_string(m) + "×" + power;
}

// v with `digits` significant digits: plain from 0.01 to 9999, else m×10^n.
std::string value_text(double v, int digits) {
    const std::string format = "%." + std::to_string(digits) + "g";
    const int e = static_cast<int>(std::floor(std::log10(v)));
    if (e >= -2 && e <= 3) return format_number(format.c_str(), v);
    return format_number(format.c_str(), v / std::pow(10.0, e)) + "×10#u" + std::to_string(e) +
           "#d";
}

// An axis within one of the gaps between m×10^n (eps' from 3.1 to 3.4):
// the multiples of a round step of 1, 2 or 5 × 10^k, at most five of them,
// each with the digits it needs to differ from the next.
std::vector<Label> linear_labels(const Range &y) {
    const double lo = std::pow(10.0, y.lo), hi = std::pow(10.0, y.hi), span = hi - lo;
    // values equal to their rounding (a constant eps'): their value, once
    if (!(span > 1e-9 * hi)) {
        const double mid = (y.lo + y.hi) / 2;
        return {{mid, value_text(std::pow(10.0, mid), 10)}};
    }
    double step = std::pow(10.0, std::floor(std::log10(span / 5)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (span / (m * step) <= 5) {
            step *= m;
            break;
        }
    const int step_power = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    std::vector<Label> labels;
    for (double k = std::ceil(lo / step); k * step <= hi; ++k) {
        const double v = k * step;
        const int digits = static_cast<int>(std::floor(std::log10(v))) - step_power + 1;
        labels.push_back({std::log10(v), value_text(v, digits)});
    }
    return labels;
}

}  // namespace

bool label_short_log_axis(const Range &y) {
    const double decades = std::floor(y.hi) - std::ceil(y.lo) + 1;
    if (decades >= 2) return false;
    const double gap = 0.1 * (y.hi - y.lo);
    std::vector<Label> labels;
    for (int m : {1, 2, 5, 3, 4, 6, 7, 8, 9})
        for (double n = std::floor(y.lo); n <= std::ceil(y.hi); ++n) {
            const double at = n + std::log10(static_cast<double>(m));
            if (at < y.lo || at > y.hi) continue;
            if (std::any_of(labels.begin(), labels.end(),
                            [&](const Label &l) { return std::fabs(l.at - at) < gap; }))
                continue;
            labels.push_back({at, power_text(m, n)});
        }
    // too few to read a value off: round values of a linear step, with
    // ticks of their own, as the log axis has none there
    const bool linear = labels.size() < 2;
    if (linear) labels = linear_labels(y);
    PLFLT x0, x1, y0, y1;
    plgvpw(&x0, &x1, &y0, &y1);
    const double tick = 0.012 * (x1 - x0);
    for (const Label &l : labels) {
        plmtex("lv", 0.6, (l.at - y.lo) / (y.hi - y.lo), 1.0, l.text.c_str());
        if (linear) pljoin(x0, l.at, x0 + tick, l.at), pljoin(x1, l.at, x1 - tick, l.at);
    }
    return true;
}

int decade_step(const Range &r, double length, double room) {
    const double decades = r.hi - r.lo;
    for (int step = 1;; step *= 10)
        for (int m : {1, 2, 5})
            if (decades / (m * step) * room <= length || m * step >= 1000) return m * step;
}

namespace {

// PLplot's own text of a decade's label, none for a decade between labels.
void decade_label(PLINT, PLFLT value, char *label, PLINT length, PLPointer step) {
    const long n = std::lround(value);
    if (n % *static_cast<const int *>(step) != 0) label[0] = '\0';
    else std::snprintf(label, static_cast<std::size_t>(length), "10#u%ld", n);
}

}  // namespace

void log_axis_box(bool x, std::string opt, int step) {
    if (step > 1) {
        plslabelfunc(decade_label, &step);
        opt += 'o';
    }
    if (x) plbox(opt.c_str(), 0, 0, "", 0, 0);
    else plbox("", 0, 0, opt.c_str(), 0, 0);
    plslabelfunc(nullptr, nullptr);
}

}  // namespace zavo_host::plotting
