// The result file of `zavo fit`: one entry per data file under "fits".
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// The same text made one entry at a time, for a series written as its fits
// end: head(), then before(n) and the placed() text of each entry n, then
// tail(entries).  The entries are made and rendered on any thread.
class ResultEntries {
   public:
    ResultEntries(const FunctionInfo &function, Weighting weighting);

    std::string head() const;
    // The entry of `fit`, made as `provenance` says, with its candidates
    // where `summary` is given.
    nlohmann::ordered_json fit(const FitResult &fit, const FitProvenance &provenance,
                               const AutoSummary *summary = nullptr) const;
    // The entry of a file that gave no fit: {"data", "error"}.
    static nlohmann::ordered_json failed(const std::string &data, const std::string &error);
    // `entry` laid out at its place in the file, and as one line (--json).
    static std::string placed(const nlohmann::ordered_json &entry);
    static std::string line(const nlohmann::ordered_json &entry);

    static const char *before(std::size_t n) { return n == 0 ? "\n" : ",\n"; }
    static const char *tail(std::size_t entries) { return entries == 0 ? "]\n}\n" : "\n  ]\n}\n"; }

   private:
    const FunctionInfo &function_;
    Weighting weighting_;
};

}  // namespace zavo_host
