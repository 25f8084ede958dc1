#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace zavo_host {

std::string list_report(const Plugin &plugin) {
    std::ostringstream out;
    out << "package " << plugin.package_name() << "\n";
    // A count of zero or below never enters the loop, and the report is then the package line
    // alone.
    const int32_t count = plugin.functions_count();
    for (int32_t i = 0; i < count; ++i)
        out << i << "  " << plugin.describe(static_cast<uint32_t>(i)).name << "\n";
    return out.str();
}

std::string describe_report(const FunctionInfo &f) {
    std::ostringstream out;
    out << "function " << f.index << ": " << f.name << "\n"
        << "  description: " << f.description << "\n"
        << "  category:    " << f.category << "\n"
        << "  version:     " << f.version << "\n"
        << "  dimensions:  x " << f.x_dimension << ", y " << f.y_dimension << "\n"
        << "  " << f.parameters.size() << " parameters:\n";
    // each default in full, the value a parameter file that does not name it gets
    std::size_t name_width = 4, ascii_width = 5, default_width = 10;
    for (const ParameterInfo &p : f.parameters) {
        name_width = std::max(name_width, columns_shown(p.name));
        ascii_width = std::max(ascii_width, p.ascii.size());
        default_width = std::max(default_width, shortest_number(p.default_value).size());
    }
    out << "  pos  " << pad("name", name_width) << "  " << pad("ascii", ascii_width) << "  flag  "
        << pad("default", default_width) << "  description\n";
    for (const ParameterInfo &p : f.parameters) {
        char pos[16], flag[16];
        std::snprintf(pos, sizeof pos, "%3d", p.position);
        std::snprintf(flag, sizeof flag, "%4d", static_cast<int>(p.flag));
        out << "  " << pos << "  " << pad(p.name, name_width) << "  " << pad(p.ascii, ascii_width)
            << "  " << flag << "  " << pad(shortest_number(p.default_value), default_width) << "  "
            << p.description << "\n";
    }
    return out.str();
}

std::string fit_report(const FunctionInfo &function, const ParameterSetup &setup,
                       const FitResult &fit) {
    std::ostringstream out;
    auto name = [&](std::size_t i) { return function.parameters[i].name; };
    // a fit of arrays (the Python module's) may have no name
    out << "== " << (fit.data.empty() ? "" : fit.data + ": ") << function.name << ", "
        << (fit.converged ? "converged" : "NOT converged: " + fit.solver_message) << "\n";
    out << "   [[fit statistics]]\n";
    out << "   starts " << fit.starts << ", converged " << fit.starts_converged
        << ", reached the best " << fit.starts_reached_best << " (kept: start " << fit.best_start
        << ", " << fit.iterations << " iterations, " << fit.best_evaluations << " evaluations)\n";
    out << "   evaluations " << fit.evaluations << ", points " << fit.points << " ("
        << 2 * fit.points << " residuals), variables " << fit.varied.size() << ", "
        << format_number("%.3f", fit.seconds) << " s\n";
    out << "   χ² = " << format_number("%.6g", fit.chi2)
        << ", reduced χ² = " << format_number("%.6g", fit.reduced_chi2)
        << ", AIC = " << format_number("%.2f", fit.aic)
        << ", BIC = " << format_number("%.2f", fit.bic) << ", rms residual "
        << format_number("%.3g", std::sqrt(fit.chi2 / static_cast<double>(2 * fit.points))) << "\n";

    out << "   [[variables]]\n";
    std::size_t width = 0;
    for (int p : fit.varied)
        width = std::max(width, columns_shown(name(static_cast<std::size_t>(p))));
    for (int p : fit.varied) {
        const std::size_t i = static_cast<std::size_t>(p);
        const ParameterSetting &s = setup[i];
        std::string value = format_number("%.9g", fit.values[i]);
        if (std::isfinite(fit.errors[i])) {
            value += " ± " + format_number("%.3g", fit.errors[i]);
            if (fit.values[i] != 0)
                value += format_number(" (%.2f%%)", 100 * fit.errors[i] / std::fabs(fit.values[i]));
        }
        out << "   " << pad(name(i) + ":", width + 1) << "  " << pad(value, 38)
            << "  (init = " << format_number("%.6g", s.value) << ")  " << bounds_text(s)
            << (s.log ? " log" : "");
        if (fit.status[i] != ParameterStatus::free) out << "  " << status_name(fit.status[i]);
        if (!fit.status_reason[i].empty()) out << ": " << fit.status_reason[i];
        out << "\n";
    }
    std::string fixed;
    for (std::size_t i = 0; i < setup.size(); ++i)
        if (!setup[i].vary && fit.values[i] != function.parameters[i].default_value)
            fixed += (fixed.empty() ? "" : ", ") + name(i) + " = " +
                     format_number("%.9g", fit.values[i]);
    out << "   fixed: " << (fixed.empty() ? "none" : fixed) << "; the others at their defaults\n";

    std::vector<std::pair<double, std::string>> strong;
    for (std::size_t a = 0; a < fit.correlation.size(); ++a)
        for (std::size_t b = a + 1; b < fit.correlation.size(); ++b) {
            const double r = fit.correlation[a][b];
            if (std::isfinite(r) && std::fabs(r) > 0.9)
                strong.push_back(
                    {-std::fabs(r), "C(" + name(static_cast<std::size_t>(fit.varied[a])) + ", " +
                                        name(static_cast<std::size_t>(fit.varied[b])) +
                                        ") = " + format_number("%+.4f", r)});
        }
    if (!strong.empty()) {
        std::sort(strong.begin(), strong.end());
        out << "   [[correlations]] (|r| > 0.9)\n";
        for (const auto &c : strong) out << "   " << c.second << "\n";
    }
    return out.str();
}

SeriesRow series_row(const std::string &shown, const FitResult &fit) {
    SeriesRow row;
    row.data = shown;
    row.reduced_chi2 = format_number("%.4g", fit.reduced_chi2) + (fit.converged ? "" : " (!)");
    row.varied = fit.varied;
    for (int p : fit.varied) {
        const std::size_t i = static_cast<std::size_t>(p);
        row.cells.push_back(
            format_number("%.5g", fit.values[i]) + " ± " +
            (std::isfinite(fit.errors[i]) ? format_number("%.2g", fit.errors[i]) : "?"));
    }
    row.values = fit.values;
    return row;
}

std::string series_report(const FunctionInfo &function, const std::vector<SeriesRow> &rows) {
    // the columns: every parameter a fit of the series varied, in the
    // descriptor's order
    std::vector<bool> shown(function.parameters.size(), false);
    for (const SeriesRow &row : rows)
        for (int p : row.varied) shown[static_cast<std::size_t>(p)] = true;
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i]) columns.push_back(i);
    // a row's cells: a parameter its fit held fixed has a value and no error
    const auto cells_of = [&columns](const SeriesRow &row) {
        std::vector<std::string> cells = {row.data, row.reduced_chi2};
        for (std::size_t i : columns) {
            const auto at = std::find(row.varied.begin(), row.varied.end(), static_cast<int>(i));
            cells.push_back(at != row.varied.end()
                                ? row.cells[static_cast<std::size_t>(at - row.varied.begin())]
                                : format_number("%.5g", row.values[i]) + " (fixed)");
        }
        return cells;
    };
    std::vector<std::vector<std::string>> table = {{"data", "reduced χ²"}};
    for (std::size_t i : columns) table[0].push_back(function.parameters[i].name);
    for (const SeriesRow &row : rows) table.push_back(cells_of(row));
    std::vector<std::size_t> width(table[0].size(), 0);
    for (const std::vector<std::string> &cells : table)
        for (std::size_t c = 0; c < cells.size(); ++c)
            width[c] = std::max(width[c], columns_shown(cells[c]));
    std::string out = "== series summary\n";
    for (const std::vector<std::string> &cells : table) {
        std::string line = "  ";
        for (std::size_t c = 0; c < cells.size(); ++c) line += " " + pad(cells[c], width[c]) + " ";
        out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return out;
}

}  // namespace zavo_host
