// The text and result summaries of `fit --auto` and `guess`.
#pragma once

#include <string>

#include "auto_model.h"
#include "result_json.h"

namespace zavo_host {

// The candidates of an automatic fit, as the result file lists them.
AutoSummary auto_summary(const AutoFit &fit);

// The candidates as a table: elements, free parameters, chi2, AIC, BIC,
// convergence and why a candidate was passed over; the chosen one marked.
std::string candidates_report(const AutoFit &fit);

// The estimates of a spectrum, the elements they suggest and the start
// values of that model.
std::string estimates_report(const FunctionInfo &function, const SpectrumEstimates &estimates,
                             const ModelElements &elements, const ParameterSetup &start);

}  // namespace zavo_host
