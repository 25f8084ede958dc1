// The result file of `zavo fit`: one entry per data file under "fits".
#pragma once

#include <string>
#include <vector>

#include "fit.h"
#include "plugin.h"
#include "provenance.h"

namespace zavo_host {

// One candidate model of `fit --auto`, as its result entry lists it.
struct CandidateSummary {
    std::vector<std::string> elements;  // "HN1", "DRC1", "UDR", "Dyre", ...
    double chi2 = 0, aic = 0, bic = 0;
    int free_parameters = 0;
    bool converged = false;
};

struct AutoSummary {
    std::vector<CandidateSummary> candidates;
    std::size_t chosen = 0;
};

// The JSON text of the results, in the order of the data files.  A number
// that is not finite is written as the string "inf", "-inf" or "nan", never
// as null.  A varied parameter has its status ("free", "at lower bound",
// "at upper bound", "undetermined" with a "reason"), its start and the
// bounds used; "stderr" only where there is one.  Correlations only between
// parameters with a standard error.
// With `autos` (one per fit), each entry carries "auto": {"candidates":
// [...], "chosen": k}.  The entries are made on `threads` threads, with
// the same text.  provenance[i], where given, describes how fits[i] was
// made.
std::string results_to_json(const FunctionInfo &function, Weighting weighting,
                            const std::vector<FitResult> &fits,
                            const std::vector<AutoSummary> &autos = {}, int threads = 1,
                            const std::vector<FitProvenance> &provenance = {});

}  // namespace zavo_host
