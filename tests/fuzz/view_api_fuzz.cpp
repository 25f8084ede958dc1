// Fuzzes the request handlers of `zavo view` with arbitrary bodies, as the
// server hands them over: the first byte chooses the handler (evaluate, fit,
// auto, in turn), the rest is the body.  The session holds two small
// synthetic spectra of function 0 and the real plug-in.
//
// Checked, beyond AddressSanitizer and UndefinedBehaviorSanitizer:
//   - every reply is 200 or 400 (never 500: the plug-in does not fail)
//     with a JSON object for its body;
//   - a 400 says why in a non-empty "error" string;
//   - an evaluation gives one value per data point in each of its four
//     arrays, and a curve of exactly the points asked for;
//   - a fit or an automatic fit gives an entry with every parameter of the
//     function, the automatic one its candidates and the one chosen;
//   - the session still answers afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "synthetic.h"
#include "view_api.h"

namespace {

using Json = nlohmann::json;
using namespace zavo_host;

constexpr std::size_t kPoints = 12;

ViewApi &api() {
    static const Plugin plugin(ZAVO_PLUGIN_PATH);
    static ViewApi *instance = [] {
        ViewSetup setup;
        setup.function = plugin.describe(0);
        std::vector<double> truth;
        for (const ParameterInfo &p : setup.function.parameters) truth.push_back(p.default_value);
        truth[8] = 1e-9;   // sigma_dc
        truth[12] = 5;     // Delta eps 1
        truth[15] = 1e-4;  // tau HN1
        for (unsigned seed : {1u, 2u})
            setup.spectra.push_back(
                synthetic_spectrum(plugin, setup.function, truth, kPoints, 0.01, seed));
        setup.start = resolve_parameters(ParameterFile{}, setup.function).value();
        // a fuzzed fit is about the handler, not the optimum
        setup.fit.max_iterations = 5;
        return new ViewApi(plugin, std::move(setup));
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    zavo_fuzz::Input input(data, size);
    const unsigned handler = input.take<std::uint8_t>() % 3;
    const std::string_view body(reinterpret_cast<const char *>(data) + (size - input.remaining()),
                                input.remaining());

    ViewApi &view = api();
    const ApiReply reply = handler == 0   ? view.evaluate(body)
                           : handler == 1 ? view.fit(body)
                                          : view.auto_start(body);
    FUZZ_CHECK(reply.status == 200 || reply.status == 400, "a client's status");
    const Json json = Json::parse(reply.body, nullptr, false);
    FUZZ_CHECK(!json.is_discarded() && json.is_object(), "a JSON object for a body");
    if (reply.status != 200) {
        FUZZ_CHECK(json.contains("error") && json["error"].is_string() &&
                       !json["error"].get<std::string>().empty(),
                   "an error says why");
    } else if (handler == 0) {
        for (const char *member : {"eps_real", "eps_imag", "residual_real", "residual_imag"})
            FUZZ_CHECK(json[member].is_array() && json[member].size() == kPoints,
                       "one value per point");
        const Json request = Json::parse(body, nullptr, false);
        const std::size_t points =
            request.contains("points") ? request["points"].get<std::size_t>() : 0;
        FUZZ_CHECK(points == 0 ? !json.contains("curve")
                               : json["curve"]["frequency"].size() == points &&
                                     json["curve"]["eps_real"].size() == points,
                   "the curve has the points asked for");
    } else {
        FUZZ_CHECK(json["parameters"].is_object() && json["parameters"].size() == 24,
                   "every parameter in the entry");
        FUZZ_CHECK(json["points"] == kPoints, "the spectrum's points");
        if (handler == 2)
            FUZZ_CHECK(
                json["auto"]["chosen"].is_number_unsigned() &&
                    json["auto"]["chosen"].get<std::size_t>() < json["auto"]["candidates"].size(),
                "the chosen candidate is one of them");
    }
    FUZZ_CHECK(view.session().status == 200, "the session answers");
    return 0;
}
