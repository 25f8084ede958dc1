#include "result_file.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace zavo_host {
namespace {

using Json = nlohmann::json;

// A bound as the result file writes it: a number, or null, "inf" or "-inf"
// where the fit had none (`none`).
bool read_bound(const Json &member, std::optional<double> &bound, bool &none) {
    if (member.is_null() || (member.is_string() && (member == "inf" || member == "-inf"))) {
        none = true;
        return true;
    }
    if (!member.is_number()) return false;
    bound = member.get<double>();
    return std::isfinite(*bound);
}

// `member` of `object` where it is a number, or "inf" (a window's fmax).
std::optional<double> recorded_number(const Json &object, const char *member) {
    if (!object.is_object() || !object.contains(member)) return std::nullopt;
    const Json &m = object[member];
    if (m.is_number()) return m.get<double>();
    if (m == "inf") return INFINITY;
    return std::nullopt;
}

std::optional<std::string> recorded_string(const Json &object, const char *member) {
    if (!object.is_object() || !object.contains(member) || !object[member].is_string())
        return std::nullopt;
    return object[member].get<std::string>();
}

// A name as a message quotes it: at most 80 bytes, cut where a UTF-8
// sequence begins.
std::string quoted_name(const std::string &name) {
    if (name.size() <= 80) return "'" + name + "'";
    // name[80] is the first byte to go. If it continues a character, the cut moves back to where
    // that character begins: a two-byte "é" at bytes 79 and 80 gives cut = 79 and is dropped
    // whole.
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return "'" + name.substr(0, cut) + "…'";
}

}  // namespace

bool is_result_file(std::string_view text) {
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    return root.is_object() && root.contains("fits") && root["fits"].is_array();
}

Expected<ResultStart> read_result_start(std::string_view text, const std::string &file,
                                        std::size_t entry) {
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    auto fail = [&](const std::string &why) { return InputError{file, 0, 0, why}; };
    if (!root.is_object() || !root.contains("fits") || !root["fits"].is_array())
        return fail("not a result file (no \"fits\" array)");
    const Json &fits = root["fits"];
    if (entry >= fits.size())
        return fail("no fit entry " + std::to_string(entry) + ": the file has " +
                    (fits.empty()       ? std::string("no entries")
                     : fits.size() == 1 ? std::string("1 entry, 0")
                                        : std::to_string(fits.size()) + " entries, 0 to " +
                                              std::to_string(fits.size() - 1)));
    const Json &fit = fits[entry];
    const std::string where = "fit entry " + std::to_string(entry);
    if (!fit.is_object()) return fail(where + " is not an object");
    if (fit.contains("error")) return fail(where + " is a failed fit");
    if (!fit.contains("parameters") || !fit["parameters"].is_object())
        return fail(where + " has no parameters");

    ResultStart start;
    start.parameters.file = file;
    if (fit.contains("function") && fit["function"].is_object() &&
        fit["function"].contains("name") && fit["function"]["name"].is_string())
        start.function = fit["function"]["name"].get<std::string>();
    else if (root.contains("function") && root["function"].is_string())
        start.function = root["function"].get<std::string>();

    start.settings.weighting = recorded_string(fit, "weighting");
    if (fit.contains("loss")) {
        start.settings.loss = recorded_string(fit["loss"], "name");
        start.settings.loss_scale = recorded_number(fit["loss"], "scale");
    }
    if (fit.contains("window")) {
        start.settings.fmin = recorded_number(fit["window"], "fmin");
        start.settings.fmax = recorded_number(fit["window"], "fmax");
    }

    for (const auto &[name, p] : fit["parameters"].items()) {
        const std::string what = where + ", parameter " + quoted_name(name);
        if (!p.is_object() || !p.contains("value") || !p["value"].is_number() ||
            !std::isfinite(p["value"].get<double>()))
            return fail(what + ": no finite value");
        ParameterEntry e;
        e.name = name;
        e.value = p["value"].get<double>();
        e.vary = p.contains("vary") && p["vary"].is_boolean() && p["vary"].get<bool>();
        if (p.contains("min") && !read_bound(p["min"], e.min, e.no_min))
            return fail(what + ": \"min\" is not a bound");
        if (p.contains("max") && !read_bound(p["max"], e.max, e.no_max))
            return fail(what + ": \"max\" is not a bound");
        if (e.min && e.max && !(*e.min <= *e.max)) return fail(what + ": \"min\" is above \"max\"");
        // a bound the value may not reach comes from the parameter's name,
        // which gives it again
        if (p.contains("min_excluded") && p["min_excluded"] == true) {
            e.min.reset();
            e.no_min = false;
        }
        if (p.contains("max_excluded") && p["max_excluded"] == true) {
            e.max.reset();
            e.no_max = false;
        }
        if (p.contains("log")) {
            if (!p["log"].is_boolean()) return fail(what + ": \"log\" is not true or false");
            e.log = p["log"].get<bool>();
        }
        start.parameters.entries.push_back(std::move(e));
    }
    return start;
}

}  // namespace zavo_host
