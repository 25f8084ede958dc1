// The text the commands print: descriptor tables and fit reports, with
// columns aligned by the number of characters shown.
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

// A series: one row per file with its reduced chi2 and each varied
// parameter of the first fit as value ± stderr.  Each row is made as its fit
// ends (series_row, the first fit's `varied` for every row); the table is
// laid out at the end, once every column's width is known.
using SeriesRow = std::vector<std::string>;
SeriesRow series_row(const std::vector<int> &varied, const FitResult &fit);
std::string series_report(const FunctionInfo &function, const std::vector<int> &varied,
                          const std::vector<SeriesRow> &rows);

}  // namespace zavo_host
