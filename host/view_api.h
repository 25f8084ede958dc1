// The JSON API of `zavo view`, which its page uses and a script can drive.
// Each handler is a function of the request body that returns a status and
// a JSON body, apart from any HTTP library, so that it can be tested and
// fuzzed on its own; the server (view_server.h) only routes to them.
//
//   GET  /api/session   the function, its parameters, the spectra, the start
//                       and the current values
//   POST /api/evaluate  {"spectrum": k, "parameters": {...}, "points": n}
//                       -> the model and the weighted residuals at the
//                       spectrum's frequencies, and on n log-spaced
//                       frequencies over its range the model and each
//                       active element's contribution
//   POST /api/fit       {"spectrum": k, "parameters": {...}}
//                       -> one entry of the result file, as `zavo fit` writes it
//   POST /api/auto      {"spectrum": k, "parameters": {...}}
//                       -> the same for the model and start values chosen
//                       from the data (auto_model.h); what "parameters"
//                       names stands
//
// "parameters" has the form of a parameter file; parameters it does not name
// are fixed at their defaults, as in a file.  A bad request gets 400 and
// {"error": message}.  The handlers are safe to call from several threads.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "api_reply.h"
#include "data_file.h"
#include "fit.h"
#include "parameters.h"
#include "plugin.h"
#include "provenance.h"

namespace zavo_host {

// What the command line gave the session.
struct ViewSetup {
    FunctionInfo function;
    std::vector<Spectrum> spectra;  // at least one
    ParameterSetup start;           // the parameter file resolved, or the defaults
    FitOptions fit;
    // how each spectrum's result entries are made (the plug-in, the data
    // file's checksum, the command line); none: entries without it
    std::vector<FitProvenance> provenance;
};

class ViewApi {
   public:
    // The largest "points" of an evaluation's curve.
    static constexpr int kMaxCurvePoints = 10000;

    // `plugin` must outlive the API.
    ViewApi(const Plugin &plugin, ViewSetup setup);

    ApiReply session() const;
    ApiReply evaluate(std::string_view body);
    ApiReply fit(std::string_view body);
    ApiReply auto_start(std::string_view body);

   private:
    // the provenance of spectrum k's result entries, if the setup has it
    std::vector<FitProvenance> provenance_of(std::size_t spectrum) const;

    const Plugin &plugin_;
    const ViewSetup setup_;
    const std::vector<FunctionInfo> catalogue_;  // for the hints of an unknown name
    // the values of the last evaluation or fit, so that a reloaded page
    // continues where it was
    mutable std::mutex mutex_;
    ParameterSetup current_;
};

}  // namespace zavo_host
