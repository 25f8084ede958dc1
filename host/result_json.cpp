#include "result_json.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace zavo_host {
namespace {

using Json = nlohmann::ordered_json;

// A finite number as itself, any other as the string "inf", "-inf" or "nan".
Json number(double v) {
    if (std::isfinite(v)) return Json(v);
    if (std::isnan(v)) return Json("nan");
    return Json(v > 0 ? "inf" : "-inf");
}

const char *loss_name(Loss loss) {
    switch (loss) {
        case Loss::none: return "none";
        case Loss::huber: return "huber";
        case Loss::soft_l1: return "soft_l1";
        case Loss::cauchy: return "cauchy";
    }
    return "";
}

Json parameter_entry(const FitResult &fit, std::size_t i) {
    Json p;
    p["value"] = number(fit.values[i]);
    const bool varied = fit.status[i] != ParameterStatus::fixed;
    if (!varied || std::isfinite(fit.errors[i])) p["stderr"] = number(fit.errors[i]);
    p["vary"] = varied;
    if (!varied) return p;
    p["status"] = status_name(fit.status[i]);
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

}  // namespace

std::string results_to_json(const FunctionInfo &function, Weighting weighting,
                            const std::vector<FitResult> &fits) {
    Json root;
    root["function"] = function.name;
    root["function_index"] = function.index;
    root["weighting"] = weighting_name(weighting);
    Json entries = Json::array();
    for (const FitResult &fit : fits) {
        Json entry;
        entry["data"] = fit.data;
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
        if (fit.loss != Loss::none) entry["loss"] = {{"name", loss_name(fit.loss)}, {"scale", fit.loss_scale}};
        entry["seconds"] = fit.seconds;
        Json parameters = Json::object();
        for (std::size_t i = 0; i < fit.values.size(); ++i)
            parameters[function.parameters[i].name] = parameter_entry(fit, i);
        entry["parameters"] = parameters;
        Json correlation = Json::object();
        for (std::size_t i = 0; i < fit.correlation.size(); ++i) {
            Json row = Json::object();
            for (std::size_t j = 0; j < fit.correlation.size(); ++j)
                if (std::isfinite(fit.correlation[i][j]))
                    row[function.parameters[static_cast<std::size_t>(fit.varied[j])].name] = fit.correlation[i][j];
            if (!row.empty())
                correlation[function.parameters[static_cast<std::size_t>(fit.varied[i])].name] = row;
        }
        entry["correlation"] = correlation;
        entries.push_back(entry);
    }
    root["fits"] = entries;
    return root.dump(2) + "\n";
}

}  // namespace zavo_host
