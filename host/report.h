// The text the commands print: descriptor tables and fit reports, with
// columns aligned as a terminal shows them.
#pragma once

#include <string>
#include <vector>

#include "fit.h"
#include "plugin.h"
#include "text_format.h"

namespace zavo_host {

// `zavo list`: the package name and each function with its index.
std::string list_report(const Plugin &plugin);

// `zavo describe`: a function's descriptor and parameter table.
std::string describe_report(const FunctionInfo &function);

// One fit, as lmfit's fit_report lays it out: the statistics (starts,
// evaluations, points, variables, chi2, reduced chi2, AIC, BIC), each
// varied parameter as value ± stderr (pct) (init = start) with its bounds
// and its status where it is not free, the fixed ones away from their
// defaults, the correlations above 0.9.
std::string fit_report(const FunctionInfo &function, const ParameterSetup &setup,
                       const FitResult &fit);

// A series: one row per file with its reduced chi2 and, for each parameter
// some fit of the series varied, value ± stderr where that fit varied it
// and its value marked "(fixed)" where it did not (a series of --auto fits
// each its own model).  Each row is made as its fit ends (series_row, with
// the name its file is shown by); the table is laid out at the end, once
// every column and its width is known.
struct SeriesRow {
    std::string data, reduced_chi2;
    std::vector<int> varied;         // the fit's varied parameters
    std::vector<std::string> cells;  // value ± stderr of each of them
    std::vector<double> values;      // every parameter's value
};
SeriesRow series_row(const std::string &shown, const FitResult &fit);
std::string series_report(const FunctionInfo &function, const std::vector<SeriesRow> &rows);

}  // namespace zavo_host
