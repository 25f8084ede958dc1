#include "result_json.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "fit_option_names.h"
#include "units.h"
#include "work_pool.h"

namespace zavo_host {
namespace {

using Json = nlohmann::ordered_json;

// A finite number as itself, any other as the string "inf", "-inf" or "nan".
Json number(double v) {
    if (std::isfinite(v)) return Json(v);
    if (std::isnan(v)) return Json("nan");
    return Json(v > 0 ? "inf" : "-inf");
}

Json parameter_entry(const FitResult &fit, std::size_t i, const ParameterInfo &info) {
    Json p;
    p["value"] = number(fit.values[i]);
    const bool varied = fit.status[i] != ParameterStatus::fixed;
    if (!varied || std::isfinite(fit.errors[i])) p["stderr"] = number(fit.errors[i]);
    p["vary"] = varied;
    p["unit"] = parameter_unit(info);
    p["status"] = status_name(fit.status[i]);
    // a fixed parameter starts where it stays; bounds do not apply to it
    if (!varied) {
        p["start"] = number(fit.values[i]);
        return p;
    }
    if (!fit.status_reason[i].empty()) p["reason"] = fit.status_reason[i];
    const ParameterSetting &s = fit.setup[i];
    p["start"] = number(s.value);
    p["min"] = number(s.min);
    p["max"] = number(s.max);
    if (s.min_open) p["min_excluded"] = true;
    if (s.max_open) p["max_excluded"] = true;
    p["bounds_from"] = s.min_from_file && s.max_from_file     ? "file"
                       : !s.min_from_file && !s.max_from_file ? "name"
                                                              : "file and name";
    p["log"] = s.log;
    return p;
}

// One fit's entry as dump(2) lays it out at its place in the "fits" array:
// every line indented by 4 more (dump escapes a newline in a string, so a
// '\n' ends a line).
std::string entry_text(const FunctionInfo &function, Weighting weighting, const FitResult &fit,
                       const AutoSummary *summary, const FitProvenance *provenance) {
    Json entry;
    entry["data"] = fit.data;
    if (provenance != nullptr) {
        add_provenance(entry, function, *provenance);
        entry["weighting"] = weighting_name(weighting);
    }
    entry["converged"] = fit.converged;
    entry["solver_message"] = fit.solver_message;
    entry["chi2"] = number(fit.chi2);
    entry["reduced_chi2"] = number(fit.reduced_chi2);
    entry["aic"] = number(fit.aic);
    entry["bic"] = number(fit.bic);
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
    entry["parameters"] = parameters;
    Json correlation = Json::object();
    for (std::size_t i = 0; i < fit.correlation.size(); ++i) {
        Json row = Json::object();
        for (std::size_t j = 0; j < fit.correlation.size(); ++j)
            if (std::isfinite(fit.correlation[i][j]))
                row[function.parameters[static_cast<std::size_t>(fit.varied[j])].name] =
                    fit.correlation[i][j];
        if (!row.empty())
            correlation[function.parameters[static_cast<std::size_t>(fit.varied[i])].name] = row;
    }
    entry["correlation"] = correlation;
    if (summary != nullptr) {
        Json candidates = Json::array();
        for (const CandidateSummary &c : summary->candidates)
            candidates.push_back({{"elements", c.elements},
                                  {"chi2", number(c.chi2)},
                                  {"aic", number(c.aic)},
                                  {"bic", number(c.bic)},
                                  {"free_parameters", c.free_parameters},
                                  {"converged", c.converged}});
        entry["auto"] = {{"candidates", candidates}, {"chosen", summary->chosen}};
    }
    const std::string dumped = entry.dump(2);
    std::string text = "    ";
    for (char c : dumped) {
        text += c;
        if (c == '\n') text += "    ";
    }
    return text;
}

}  // namespace

std::string results_to_json(const FunctionInfo &function, Weighting weighting,
                            const std::vector<FitResult> &fits,
                            const std::vector<AutoSummary> &autos, int threads,
                            const std::vector<FitProvenance> &provenance) {
    Json root;
    root["function"] = function.name;
    root["function_index"] = function.index;
    root["weighting"] = weighting_name(weighting);
    // each entry's text made from its own tree, as the whole tree's dump(2)
    // would lay it out, on `threads` threads: a series of thousands of fits
    // holds their text only
    root["fits"] = Json::array();
    std::string text = root.dump(2);
    text.erase(text.size() - 4);  // "[]\n}": the array is opened below
    if (fits.empty()) return text + "[]\n}\n";
    std::vector<std::string> entries(fits.size());
    WorkPool pool(std::max(1, std::min(threads, static_cast<int>(fits.size()))));
    pool.run(fits.size(), [&](std::size_t n) {
        entries[n] =
            entry_text(function, weighting, fits[n], n < autos.size() ? &autos[n] : nullptr,
                       n < provenance.size() ? &provenance[n] : nullptr);
    });
    text += "[";
    for (std::size_t n = 0; n < entries.size(); ++n) {
        text += n == 0 ? "\n" : ",\n";
        text += entries[n];
        std::string().swap(entries[n]);
    }
    return text + "\n  ]\n}\n";
}

}  // namespace zavo_host
