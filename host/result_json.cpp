#include "result_json.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "units.h"

namespace zavo_host {
namespace {

using Json = nlohmann::ordered_json;

Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

std::string results_to_json(const FunctionInfo &function, Weighting weighting,
                            const std::vector<FitResult> &fits,
                            const std::vector<FitProvenance> &provenance) {
    Json root;
    root["function"] = function.name;
    root["function_index"] = function.index;
    root["weighting"] = weighting_name(weighting);
    Json entries = Json::array();
    for (std::size_t k = 0; k < fits.size(); ++k) {
        const FitResult &fit = fits[k];
        Json entry;
        entry["data"] = fit.data;
        if (k < provenance.size()) {
            add_provenance(entry, function, provenance[k]);
            entry["weighting"] = weighting_name(weighting);
        }
        entry["converged"] = fit.converged;
        entry["solver_message"] = fit.solver_message;
        entry["chi2"] = number_or_null(fit.chi2);
        entry["reduced_chi2"] = number_or_null(fit.reduced_chi2);
        entry["points"] = fit.points;
        entry["evaluations"] = fit.evaluations;
        entry["seconds"] = fit.seconds;
        Json parameters = Json::object();
        std::vector<bool> varied(fit.values.size(), false);
        for (int p : fit.varied) varied[static_cast<std::size_t>(p)] = true;
        for (std::size_t i = 0; i < fit.values.size(); ++i) {
            Json p;
            p["value"] = number_or_null(fit.values[i]);
            p["stderr"] = number_or_null(fit.errors[i]);
            p["vary"] = static_cast<bool>(varied[i]);
            p["unit"] = parameter_unit(function.parameters[i]);
            parameters[function.parameters[i].name] = p;
        }
        entry["parameters"] = parameters;
        Json correlation = Json::object();
        for (std::size_t i = 0; i < fit.correlation.size(); ++i) {
            Json row = Json::object();
            for (std::size_t j = 0; j < fit.correlation.size(); ++j)
                row[function.parameters[static_cast<std::size_t>(fit.varied[j])].name] =
                    number_or_null(fit.correlation[i][j]);
            correlation[function.parameters[static_cast<std::size_t>(fit.varied[i])].name] = row;
        }
        entry["correlation"] = correlation;
        entries.push_back(entry);
    }
    root["fits"] = entries;
    return root.dump(2) + "\n";
}

}  // namespace zavo_host
