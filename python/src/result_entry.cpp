#include "result_entry.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "fit_option_names.h"

namespace zavo_python {
namespace {

using Json = nlohmann::json;
using zavo_host::HostError;
using zavo_host::ParameterStatus;

// A number of the result file: finite as itself, any other as "inf",
// "-inf" or "nan".
double number(const Json &value, const std::string &what) {
    // JSON has no literal for infinity or NaN, hence the text forms below; integers pass here too
    // and become doubles.
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
        if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    }
    throw HostError("result entry: " + what + ": expected a number, \"inf\", \"-inf\" or \"nan\"");
}

// The result refers into `object`, so it is valid only while the parsed document lives unchanged.
// `where` is the path of the enclosing object, empty at the top level: a missing "scale" under
// "loss" is reported as loss.scale, a missing "chi2" as plain chi2.
const Json &member(const Json &object, const std::string &name, const std::string &where) {
    if (!object.is_object()) throw HostError("result entry: " + where + ": expected an object");
    const auto found = object.find(name);
    if (found == object.end())
        throw HostError("result entry: " + where + (where.empty() ? "" : ".") + name +
                        " is missing");
    return *found;
}

// Inverts status_name by trying the listed values, so the spelling stays in one place. A status
// added to the enum must join this list too, or entries that carry it are rejected as unknown.
ParameterStatus status_of(const std::string &name, const std::string &parameter) {
    for (ParameterStatus s :
         {ParameterStatus::fixed, ParameterStatus::free, ParameterStatus::at_lower,
          ParameterStatus::at_upper, ParameterStatus::undetermined})
        if (name == zavo_host::status_name(s)) return s;
    throw HostError("result entry: parameters." + parameter + ".status: unknown status '" + name +
                    "'");
}

template <typename T>
T typed(const Json &object, const std::string &name, const std::string &where) {
    const Json &value = member(object, name, where);
    // Only the conversion needs the try: member throws a HostError that already names the path,
    // while the library's type error does not.
    try {
        return value.get<T>();
    } catch (const Json::exception &) {
        throw HostError("result entry: " + where + (where.empty() ? "" : ".") + name +
                        ": wrong type");
    }
}

// A count or index of the entry: a whole number from 0 to T's largest (a
// fraction, a negative number or one beyond T is refused, not cut or
// wrapped).
template <typename T>
T whole(const Json &object, const std::string &name, const std::string &where) {
    const Json &value = member(object, name, where);
    const std::string what = "result entry: " + where + (where.empty() ? "" : ".") + name;
    if (!value.is_number_integer()) throw HostError(what + ": expected a whole number");
    if (value.is_number_unsigned()
            ? value.get<unsigned long long>() >
                  static_cast<unsigned long long>(std::numeric_limits<T>::max())
            : value.get<long long>() < 0)
        throw HostError(what + ": " + value.dump() + " is out of range");
    return value.get<T>();
}

// A true-or-false member that may be left out (false).
bool flag(const Json &object, const std::string &name, const std::string &where) {
    return object.contains(name) && typed<bool>(object, name, where);
}

}  // namespace

EntryFit entry_fit(const std::string &entry_json, const zavo_host::FunctionInfo &function) {
    Json entry;
    try {
        entry = Json::parse(entry_json);
    } catch (const Json::exception &e) {
        throw HostError(std::string("result entry: ") + e.what());
    }
    if (entry.contains("error"))
        throw HostError("result entry: the fit of " + typed<std::string>(entry, "data", "") +
                        " failed: " + typed<std::string>(entry, "error", ""));
    if (entry.contains("function") && entry["function"].is_object() &&
        typed<std::string>(entry["function"], "name", "function") != function.name)
        throw HostError("result entry: a fit of " + entry["function"]["name"].get<std::string>() +
                        ", not of " + function.name);
    EntryFit out;
    zavo_host::FitResult &fit = out.fit;
    fit.data = typed<std::string>(entry, "data", "");
    fit.converged = typed<bool>(entry, "converged", "");
    fit.solver_message = typed<std::string>(entry, "solver_message", "");
    fit.chi2 = number(member(entry, "chi2", ""), "chi2");
    fit.reduced_chi2 = number(member(entry, "reduced_chi2", ""), "reduced_chi2");
    fit.aic = number(member(entry, "aic", ""), "aic");
    fit.bic = number(member(entry, "bic", ""), "bic");
    fit.points = whole<std::size_t>(entry, "points", "");
    fit.evaluations = whole<long>(entry, "evaluations", "");
    fit.iterations = whole<int>(entry, "iterations", "");
    fit.seconds = number(member(entry, "seconds", ""), "seconds");
    const Json &starts = member(entry, "starts", "");
    fit.starts = whole<int>(starts, "run", "starts");
    fit.starts_converged = whole<int>(starts, "converged", "starts");
    fit.starts_reached_best = whole<int>(starts, "reached_best", "starts");
    fit.best_start = whole<int>(starts, "best", "starts");
    fit.best_evaluations = whole<long>(starts, "best_evaluations", "starts");
    const Json &loss = member(entry, "loss", "");
    const std::string loss_name = typed<std::string>(loss, "name", "loss");
    const std::optional<zavo_host::Loss> parsed = zavo_host::parse_loss(loss_name);
    if (!parsed) throw HostError("result entry: loss.name: unknown loss '" + loss_name + "'");
    fit.loss = *parsed;
    fit.loss_scale = number(member(loss, "scale", "loss"), "loss.scale");

    const Json &parameters = member(entry, "parameters", "");
    const double inf = std::numeric_limits<double>::infinity();
    for (const zavo_host::ParameterInfo &info : function.parameters) {
        const std::string where = "parameters." + info.name;
        const Json &p = member(parameters, info.name, "parameters");
        zavo_host::ParameterSetting s;
        s.vary = typed<bool>(p, "vary", where);
        const double value = number(member(p, "value", where), where + ".value");
        fit.values.push_back(value);
        fit.errors.push_back(p.contains("stderr") ? number(p["stderr"], where + ".stderr")
                                                  : std::numeric_limits<double>::quiet_NaN());
        fit.status.push_back(status_of(typed<std::string>(p, "status", where), info.name));
        fit.status_reason.push_back(p.contains("reason") ? typed<std::string>(p, "reason", where)
                                                         : std::string());
        s.value = p.contains("start") ? number(p["start"], where + ".start") : value;
        s.min = p.contains("min") ? number(p["min"], where + ".min") : -inf;
        s.max = p.contains("max") ? number(p["max"], where + ".max") : inf;
        s.min_open = flag(p, "min_excluded", where);
        s.max_open = flag(p, "max_excluded", where);
        s.log = flag(p, "log", where);
        if (s.vary) fit.varied.push_back(info.position);
        out.start.push_back(s);
    }
    fit.setup = out.start;

    // among the varied parameters, NaN where the entry records none
    const Json &correlation = member(entry, "correlation", "");
    if (!correlation.is_object()) throw HostError("result entry: correlation: expected an object");
    if (!correlation.empty()) {
        const std::size_t n = fit.varied.size();
        fit.correlation.assign(n, std::vector<double>(n, std::nan("")));
        for (std::size_t a = 0; a < n; ++a) {
            const std::string &row = function.parameters[fit.varied[a]].name;
            if (!correlation.contains(row)) continue;
            for (std::size_t b = 0; b < n; ++b) {
                const std::string &column = function.parameters[fit.varied[b]].name;
                if (correlation[row].contains(column))
                    fit.correlation[a][b] =
                        number(correlation[row][column], "correlation." + row + "." + column);
            }
        }
    }
    return out;
}

}  // namespace zavo_python
