#include "result_json.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "fit_option_names.h"
#include "pool_lease.h"
#include "result_number.h"
#include "units.h"

namespace zavo_host {
namespace {

using Json = nlohmann::ordered_json;

Json parameter_entry(const FitResult &fit, std::size_t i, const ParameterInfo &info) {
    Json p;
    p["value"] = result_number(fit.values[i]);
    const bool varied = fit.status[i] != ParameterStatus::fixed;
    // A varied parameter without a finite error has no "stderr" member at all; a fixed one has it
    // in any case, as a string if the number is not finite.
    if (!varied || std::isfinite(fit.errors[i])) p["stderr"] = result_number(fit.errors[i]);
    p["vary"] = varied;
    p["unit"] = parameter_unit(info);
    p["status"] = status_name(fit.status[i]);
    // a fixed parameter starts where it stays; bounds do not apply to it
    if (!varied) {
        p["start"] = result_number(fit.values[i]);
        return p;
    }
    // Only varied parameters get this far, so a reason held for a fixed one is not written.
    if (!fit.status_reason[i].empty()) p["reason"] = fit.status_reason[i];
    const ParameterSetting &s = fit.setup[i];
    p["start"] = result_number(s.value);
    // An infinite bound becomes "-inf" or "inf", which the reader of result files takes as no
    // bound.
    p["min"] = result_number(s.min);
    p["max"] = result_number(s.max);
    // Written only when true, so a missing member means that the bound itself may be reached.
    if (s.min_open) p["min_excluded"] = true;
    if (s.max_open) p["max_excluded"] = true;
    // The first two cases need both bounds to agree: a lower bound from the file with an upper one
    // from the name gives "file and name".
    p["bounds_from"] = s.min_from_file && s.max_from_file     ? "file"
                       : !s.min_from_file && !s.max_from_file ? "name"
                                                              : "file and name";
    p["log"] = s.log;
    return p;
}

// One fit's entry.
Json entry_json(const FunctionInfo &function, Weighting weighting, const FitResult &fit,
                const AutoSummary *summary, const FitProvenance *provenance) {
    Json entry;
    entry["data"] = fit.data;
    if (provenance != nullptr) {
        add_provenance(entry, function, *provenance);
        entry["weighting"] = weighting_name(weighting);
    }
    entry["converged"] = fit.converged;
    entry["solver_message"] = fit.solver_message;
    entry["chi2"] = result_number(fit.chi2);
    entry["reduced_chi2"] = result_number(fit.reduced_chi2);
    entry["aic"] = result_number(fit.aic);
    entry["bic"] = result_number(fit.bic);
    entry["points"] = fit.points;
    entry["evaluations"] = fit.evaluations;
    entry["iterations"] = fit.iterations;
    entry["starts"] = {{"run", fit.starts},
                       {"converged", fit.starts_converged},
                       {"reached_best", fit.starts_reached_best},
                       {"best", fit.best_start},
                       {"best_evaluations", fit.best_evaluations}};
    entry["loss"] = {{"name", loss_name(fit.loss)}, {"scale", fit.loss_scale}};
    entry["seconds"] = fit.seconds;
    Json parameters = Json::object();
    for (std::size_t i = 0; i < fit.values.size(); ++i)
        parameters[function.parameters[i].name] = parameter_entry(fit, i, function.parameters[i]);
    entry["parameters"] = std::move(parameters);
    Json correlation = Json::object();
    for (std::size_t i = 0; i < fit.correlation.size(); ++i) {
        Json row = Json::object();
        for (std::size_t j = 0; j < fit.correlation.size(); ++j)
            if (std::isfinite(fit.correlation[i][j]))
                row[function.parameters[static_cast<std::size_t>(fit.varied[j])].name] =
                    fit.correlation[i][j];
        if (!row.empty())
            correlation[function.parameters[static_cast<std::size_t>(fit.varied[i])].name] =
                std::move(row);
    }
    entry["correlation"] = std::move(correlation);
    if (summary != nullptr) {
        Json candidates = Json::array();
        for (const CandidateSummary &c : summary->candidates)
            candidates.push_back({{"elements", c.elements},
                                  {"chi2", result_number(c.chi2)},
                                  {"aic", result_number(c.aic)},
                                  {"bic", result_number(c.bic)},
                                  {"free_parameters", c.free_parameters},
                                  {"converged", c.converged}});
        entry["auto"] = {{"candidates", std::move(candidates)}, {"chosen", summary->chosen}};
    }
    return entry;
}

// The text of `json`, `indent` spaces a level (-1: one line).  A string
// that is not UTF-8 (a file name of other bytes, which Linux allows) has
// U+FFFD for each byte that is not, so that the fit's result is written,
// not lost to the writer's error after the fit.
std::string dumped(const Json &json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// `dumped` (dump(2) of an entry) as the whole file's dump(2) lays it out at
// its place in the "fits" array: every line indented by 4 more (dump
// escapes a newline in a string, so a '\n' ends a line).
std::string placed_text(const std::string &dumped) {
    std::string text;
    text.reserve(dumped.size() + dumped.size() / 8 + 4);
    for (std::size_t from = 0;;) {
        text += "    ";
        const std::size_t end = dumped.find('\n', from);
        if (end == std::string::npos) return text.append(dumped, from);
        text.append(dumped, from, end + 1 - from);
        from = end + 1;
    }
}

// The file up to the first entry of its "fits".
std::string head_text(const FunctionInfo &function, Weighting weighting) {
    Json root;
    root["function"] = function.name;
    root["function_index"] = function.index;
    root["weighting"] = weighting_name(weighting);
    root["fits"] = Json::array();
    std::string text = dumped(root, 2);
    text.erase(text.size() - 4);  // "[]\n}": the array is opened by the caller
    return text;
}

}  // namespace

std::string results_to_json(const FunctionInfo &function, Weighting weighting,
                            const std::vector<FitResult> &fits,
                            const std::vector<AutoSummary> &autos, int threads,
                            const std::vector<FitProvenance> &provenance) {
    // each entry's text made from its own tree, as the whole tree's dump(2)
    // would lay it out, on `threads` threads
    std::string text = head_text(function, weighting) + "[";
    if (fits.empty()) return text + ResultEntries::tail(0);
    std::vector<std::string> entries(fits.size());
    PoolLease pool(std::max(1, std::min(threads, static_cast<int>(fits.size()))));
    pool->run(fits.size(), [&](std::size_t n) {
        entries[n] = placed_text(
            dumped(entry_json(function, weighting, fits[n], n < autos.size() ? &autos[n] : nullptr,
                              n < provenance.size() ? &provenance[n] : nullptr),
                   2));
    });
    for (std::size_t n = 0; n < entries.size(); ++n) {
        text += ResultEntries::before(n);
        text += entries[n];
        std::string().swap(entries[n]);
    }
    return text + ResultEntries::tail(entries.size());
}

ResultEntries::ResultEntries(const FunctionInfo &function, Weighting weighting)
    : function_(function), weighting_(weighting) {}

std::string ResultEntries::head() const { return head_text(function_, weighting_) + "["; }

// Provenance is always passed on here, so these entries carry their own "weighting", unlike those
// of `results_to_json` when it is given none.
Json ResultEntries::fit(const FitResult &fit, const FitProvenance &provenance,
                        const AutoSummary *summary) const {
    return entry_json(function_, weighting_, fit, summary, &provenance);
}

// The "error" member is what `read_result_start` recognises a failed fit by.
Json ResultEntries::failed(const std::string &data, const std::string &error) {
    Json entry;
    entry["data"] = data;
    entry["error"] = error;
    return entry;
}

std::string ResultEntries::placed(const Json &entry) { return placed_text(dumped(entry, 2)); }

std::string ResultEntries::line(const Json &entry) { return dumped(entry, -1); }

}  // namespace zavo_host
