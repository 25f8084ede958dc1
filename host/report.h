// The text the commands print: descriptor tables and fit reports, with
// columns aligned by the number of characters shown.
#pragma once

#include <string>
#include <vector>

#include "fit.h"
#include "plugin.h"

namespace zavo_host {

// `zavo list`: the package name and each function with its index.
std::string list_report(const Plugin &plugin);

// `zavo describe`: a function's descriptor and parameter table.
std::string describe_report(const FunctionInfo &function);

// One fit: the varied parameters with their standard errors, the fixed ones
// away from their defaults, the statistics.
std::string fit_report(const FunctionInfo &function, const ParameterSetup &setup, const FitResult &fit);

// A series: one row per file with its reduced chi2 and each varied parameter.
std::string series_report(const FunctionInfo &function, const std::vector<FitResult> &fits);

// `value` through the printf format `fmt`.
std::string format_number(const char *fmt, double value);

// `text` padded with spaces to `width` characters shown.
std::string pad(const std::string &text, std::size_t width);

}  // namespace zavo_host
