#include "view_api.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "auto_model.h"
#include "auto_report.h"
#include "default_bounds.h"
#include "errors.h"
#include "fit_window.h"
#include "frequency_range.h"
#include "model_curves.h"
#include "parameter_file.h"
#include "result_json.h"
#include "text_decoding.h"
#include "units.h"
#include "vacuum_permittivity.h"
#include "weighting.h"

namespace zavo_host {
namespace {

using Json = nlohmann::ordered_json;

std::string to_text(const Json &json) {
    // file names come from the command line and need not be UTF-8
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ApiReply reply(int status, const Json &json) { return {status, to_text(json)}; }

ApiReply bad_request(const std::string &message) { return reply(400, Json{{"error", message}}); }

Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// A setup in the form of a parameter file that resolves to it again: every
// parameter with its value, vary flag and scale, and the bounds the file
// gave or that differ from its name's (null: none); the bounds of a
// parameter's name are left to its name.
Json setup_json(const FunctionInfo &function, const ParameterSetup &setup) {
    Json object = Json::object();
    for (std::size_t i = 0; i < setup.size(); ++i) {
        const ParameterSetting &s = setup[i];
        Json entry = {{"value", s.value}, {"vary", s.vary}};
        const Bounds name = default_bounds(function.parameters[i]);
        if (s.min_from_file || s.min != name.min || s.min_open != name.min_open)
            entry["min"] = number_or_null(s.min);
        if (s.max_from_file || s.max != name.max || s.max_open != name.max_open)
            entry["max"] = number_or_null(s.max);
        entry["log"] = s.log;
        object[function.parameters[i].name] = entry;
    }
    return object;
}

// The bounds a parameter has by its name: null where unbounded, an open
// side excluding the bound itself.
Json bounds_json(const Bounds &b) {
    return {{"min", number_or_null(b.min)},
            {"max", number_or_null(b.max)},
            {"min_open", b.min_open},
            {"max_open", b.max_open}};
}

std::string base_name(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A request to evaluate or fit: which spectrum, the parameters resolved
// against the function, and the points of the curve.
struct Request {
    std::size_t spectrum = 0;
    ParameterSetup setup;
    std::vector<bool> named;  // per parameter: whether "parameters" names it
    std::size_t points = 0;
};

// A request is three levels deep ({"parameters": {name: {"value": ...}}});
// deeper ones are refused as they are parsed, which the library does without
// recursion, while writing or walking a tree recurses once a level: a body
// of a hundred thousand brackets would overflow a thread's stack.
constexpr int kMaxDepth = 32;

// The first name given twice in one object of a request: a member of the
// body (depth 1), a parameter (depth 2 under "parameters") or a member of a
// parameter's object (depth 3).  The parser keeps only the last value of a
// repeated name, which would drop a setting without a word; a parameter file
// with one is refused, and so is a request.
class RepeatedNames {
   public:
    void take(int depth, Json::parse_event_t event, const Json &parsed) {
        using Event = Json::parse_event_t;
        if (event == Event::object_start) {
            names_.emplace_back();
        } else if (event == Event::object_end) {
            if (!names_.empty()) names_.pop_back();
        } else if (event == Event::key && depth >= 1 && depth <= 3 && !names_.empty()) {
            const std::string &name = parsed.get_ref<const std::string &>();
            path_.resize(static_cast<std::size_t>(depth));
            path_.back() = name;
            const bool counted = depth == 1 || path_[0] == "parameters";
            if (!names_.back().insert(name).second && counted && found_.empty()) found_ = path_;
        }
    }
    // What is wrong, or empty; `parameters` only once that member is known to
    // be an object.
    std::string message(bool parameters) const {
        if (found_.size() == 1) return "'" + printable(found_[0], 80) + "' given twice";
        if (!parameters || found_.empty() || found_[0] != "parameters") return {};
        const std::string parameter = "parameters: parameter '" + printable(found_[1], 80) + "': ";
        if (found_.size() == 2) return parameter + "named twice";
        return parameter + "'" + printable(found_[2], 80) + "' given twice";
    }

   private:
    std::vector<std::set<std::string>> names_;  // those of each open object
    std::vector<std::string> path_;             // the names down to the current one
    std::vector<std::string> found_;            // the path of the first repeat
};

// Parses a request body; `members` are those it may hold.  Its parameters
// `beside_estimates` are kept beside a spectrum's estimates (Auto).
std::variant<Request, std::string> parse_request(std::string_view body, const ViewSetup &view,
                                                 const std::vector<FunctionInfo> &catalogue,
                                                 std::initializer_list<const char *> members,
                                                 bool beside_estimates = false) {
    bool too_deep = false;
    RepeatedNames repeated;
    const Json json = Json::parse(
        body.begin(), body.end(),
        [&too_deep, &repeated](int depth, Json::parse_event_t event, Json &parsed) {
            // what lies deeper is dropped as it is read
            if (depth > kMaxDepth) too_deep = true;
            if (!too_deep) repeated.take(depth, event, parsed);
            return !too_deep;
        },
        false);
    if (too_deep)
        return "the request body is nested deeper than " + std::to_string(kMaxDepth) + " levels";
    if (json.is_discarded()) return std::string("the request body is not JSON");
    if (!json.is_object()) return std::string("the request body must be a JSON object");
    for (const auto &item : json.items()) {
        const std::string key = item.key();
        if (std::none_of(members.begin(), members.end(), [&](const char *m) { return key == m; })) {
            std::string known;
            for (const char *m : members) known += (known.empty() ? "" : ", ") + std::string(m);
            return "unknown member '" + key + "' (known: " + known + ")";
        }
    }
    if (std::string message = repeated.message(false); !message.empty()) return message;
    Request request;
    if (const auto it = json.find("spectrum"); it != json.end()) {
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() >= view.spectra.size())
            return "\"spectrum\" must be an index from 0 to " +
                   std::to_string(view.spectra.size() - 1);
        request.spectrum = static_cast<std::size_t>(it->get<std::uint64_t>());
    }
    if (const auto it = json.find("points"); it != json.end()) {
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > ViewApi::kMaxCurvePoints)
            return "\"points\" must be an integer from 0 to " +
                   std::to_string(ViewApi::kMaxCurvePoints);
        request.points = static_cast<std::size_t>(it->get<std::uint64_t>());
    }
    ParameterFile file;
    if (const auto it = json.find("parameters"); it != json.end()) {
        if (!it->is_object())
            return std::string("\"parameters\" must be an object, as in a parameter file");
        if (std::string message = repeated.message(true); !message.empty()) return message;
        // the object is read as the parameter file it stands for, by the
        // file's own reader; its positions refer to this text, so they are
        // left out of the message
        Expected<ParameterFile> read = read_parameter_file(to_text(*it), "parameters");
        if (!read) return "parameters: " + read.error().message;
        file = std::move(read).value();
    }
    Expected<ParameterSetup> setup = beside_estimates
                                         ? resolve_beside_estimates(file, view.function, catalogue)
                                         : resolve_parameters(file, view.function, catalogue);
    if (!setup) return "parameters: " + setup.error().message;
    request.setup = std::move(setup).value();
    // a varied start outside the bounds of its name, refused by a fit: its
    // position, too, is one in that text
    for (ParameterSetting &s : request.setup)
        if (s.start_outside) s.start_outside->line = s.start_outside->column = 0;
    request.named.assign(request.setup.size(), false);
    for (const ParameterEntry &entry : file.entries)
        request
            .named[static_cast<std::size_t>(find_parameter(view.function, entry.name)->position)] =
            true;
    return request;
}

Json column(const std::vector<double> &interleaved, std::size_t part) {
    Json out = Json::array();
    for (std::size_t k = part; k < interleaved.size(); k += 2)
        out.push_back(number_or_null(interleaved[k]));
    return out;
}

Json numbers(const std::vector<double> &values) {
    Json out = Json::array();
    for (double v : values) out.push_back(number_or_null(v));
    return out;
}

}  // namespace

std::vector<FitProvenance> ViewApi::provenance_of(std::size_t spectrum) const {
    if (spectrum >= setup_.provenance.size()) return {};
    return {setup_.provenance[spectrum]};
}

ViewApi::ViewApi(const Plugin &plugin, ViewSetup setup)
    : plugin_(plugin),
      setup_(std::move(setup)),
      catalogue_(plugin.catalogue()),
      current_(setup_.start) {}

ApiReply ViewApi::session() const {
    const FunctionInfo &f = setup_.function;
    Json parameters = Json::array();
    for (const ParameterInfo &p : f.parameters)
        parameters.push_back({{"name", p.name},
                              {"ascii", p.ascii},
                              {"description", p.description},
                              {"default", p.default_value},
                              {"log_scale", positive_by_nature(p)},
                              {"unit", parameter_unit(p)},
                              {"bounds", bounds_json(default_bounds(p))}});
    Json spectra = Json::array();
    for (const Spectrum &s : setup_.spectra)
        spectra.push_back({{"file", s.file},
                           {"name", base_name(s.file)},
                           {"frequency", numbers(s.frequency)},
                           {"eps_real", numbers(s.eps_real)},
                           {"eps_imag", numbers(s.eps_imag)}});
    ParameterSetup current;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current = current_;
    }
    Json json = {{"package", plugin_.package_name()},
                 {"function",
                  {{"index", f.index},
                   {"name", f.name},
                   {"description", f.description},
                   {"parameters", parameters}}},
                 {"weighting", weighting_name(setup_.fit.weighting)},
                 // the plug-in's, F/cm, for the page's views in S/cm
                 {"epsilon0", kEpsilon0},
                 {"max_iterations", setup_.fit.max_iterations},
                 {"auto", true},
                 {"spectra", spectra},
                 {"start", setup_json(f, setup_.start)},
                 {"current", setup_json(f, current)}};
    return reply(200, json);
}

ApiReply ViewApi::evaluate(std::string_view body) {
    auto parsed = parse_request(body, setup_, catalogue_, {"spectrum", "parameters", "points"});
    if (auto *error = std::get_if<std::string>(&parsed)) return bad_request(*error);
    const Request &request = std::get<Request>(parsed);
    const Spectrum &s = setup_.spectra[request.spectrum];
    const std::vector<double> values = values_of(request.setup);

    const std::vector<double> model =
        zavo_host::evaluate(plugin_, setup_.function, s.frequency, values);
    // weighted as the fit weighs them, every point counted
    const std::vector<double> residuals =
        weighted_residuals(s, model, setup_.fit.weighting, FitWindow{});
    double chi2 = 0;
    for (double r : residuals) chi2 += r * r;
    Json json = {{"spectrum", request.spectrum},          {"eps_real", column(model, 0)},
                 {"eps_imag", column(model, 1)},          {"residual_real", column(residuals, 0)},
                 {"residual_imag", column(residuals, 1)}, {"chi2", number_or_null(chi2)}};
    if (request.points > 0) {
        const auto [lo, hi] = std::minmax_element(s.frequency.begin(), s.frequency.end());
        const std::vector<double> f = log_spaced(*lo, *hi, request.points);
        const std::vector<double> curve = zavo_host::evaluate(plugin_, setup_.function, f, values);
        Json elements = Json::array();
        for (const Contribution &c : element_contributions(plugin_, setup_.function, f, values))
            elements.push_back({{"element", c.element},
                                {"eps_real", column(c.model, 0)},
                                {"eps_imag", column(c.model, 1)}});
        json["curve"] = {{"frequency", numbers(f)},
                         {"eps_real", column(curve, 0)},
                         {"eps_imag", column(curve, 1)},
                         {"elements", elements}};
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = request.setup;
    }
    return reply(200, json);
}

ApiReply ViewApi::fit(std::string_view body) {
    auto parsed = parse_request(body, setup_, catalogue_, {"spectrum", "parameters"});
    if (auto *error = std::get_if<std::string>(&parsed)) return bad_request(*error);
    const Request &request = std::get<Request>(parsed);
    const Spectrum &s = setup_.spectra[request.spectrum];
    if (std::optional<InputError> error = check_fittable(s, request.setup, setup_.fit.weighting))
        return bad_request(error->to_string());
    FitResult result;
    try {
        result = fit_spectrum(plugin_, setup_.function, s, request.setup, setup_.fit);
    } catch (const HostError &e) {
        // start values the model cannot be compared with the data at
        return bad_request(e.what());
    }
    // the entry exactly as the result file holds it
    const Json file = Json::parse(results_to_json(setup_.function, setup_.fit.weighting, {result},
                                                  {}, 1, provenance_of(request.spectrum)));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = continue_from(request.setup, result);
    }
    return reply(200, file.at("fits").at(0));
}

ApiReply ViewApi::auto_start(std::string_view body) {
    auto parsed = parse_request(body, setup_, catalogue_, {"spectrum", "parameters"}, true);
    if (auto *error = std::get_if<std::string>(&parsed)) return bad_request(*error);
    const Request &request = std::get<Request>(parsed);
    const Spectrum &s = setup_.spectra[request.spectrum];
    // what "parameters" names stands; the rest is estimated from the data
    const ParameterOverrides overrides{request.setup, request.named};
    if (std::optional<InputError> error = check_fittable(s, overrides.setup, setup_.fit.weighting))
        return bad_request(error->to_string());
    const int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    AutoFit fit;
    try {
        fit = fit_auto(plugin_, setup_.function, s, &overrides, setup_.fit, jobs);
    } catch (const HostError &e) {
        return bad_request(e.what());
    }
    const AutoCandidate &chosen = fit.best();
    const Json file =
        Json::parse(results_to_json(setup_.function, setup_.fit.weighting, {chosen.fit},
                                    {auto_summary(fit)}, 1, provenance_of(request.spectrum)));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = continue_from(chosen.start, chosen.fit);
    }
    return reply(200, file.at("fits").at(0));
}

}  // namespace zavo_host
