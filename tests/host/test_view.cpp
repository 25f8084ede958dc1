// `zavo view` without its server: the access checks, and the API's request
// handlers called with bodies as the server hands them over.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "start_file.h"
#include "synthetic.h"
#include "test_plugin.h"
#include "view_access.h"
#include "view_api.h"
#include "view_page.h"

namespace zavo_host {
namespace {

using Json = nlohmann::json;

// Only the two loopback names with the server's own port pass, with letter case ignored. The rest
// must match as text: 08123 is refused although it is the same number, and so are 127.1 and a
// stray space.
TEST(ViewAccess, HostHeader) {
    struct Case {
        const char *host;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:8123", true},
        {"localhost:8123", true},
        {"LOCALHOST:8123", true},
        {"", false},
        {"127.0.0.1", false},
        {"localhost", false},
        {"127.0.0.1:812", false},
        {"127.0.0.1:81234", false},
        {"127.0.0.1:08123", false},
        {":8123", false},
        {"evil.example:8123", false},
        {"localhost.evil.example:8123", false},
        {"127.0.0.1.nip.io:8123", false},
        {"[::1]:8123", false},
        {"127.1:8123", false},
        {" 127.0.0.1:8123", false},
        {"127.0.0.1:8123 ", false},
        {"user@127.0.0.1:8123", false},
        {"127.0.0.1:8123/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(host_allowed(c.host, 8123), c.allowed) << "'" << c.host << "'";
    EXPECT_FALSE(host_allowed(std::string_view("127.0.0.1\0:8123", 15), 8123));
}

// The offered token comes first and the session's second. They must agree in length and in every
// character, letter case included: the last mismatch differs only in its final f.
TEST(ViewAccess, TokenComparison) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(token_matches(token, token));
    EXPECT_FALSE(token_matches("", token));
    EXPECT_FALSE(token_matches(token.substr(1), token));
    EXPECT_FALSE(token_matches(token + "0", token));
    EXPECT_FALSE(token_matches("0123456789abcdef0123456789abcdeF", token));
    // no session token admits nothing, not even an empty one
    EXPECT_FALSE(token_matches("", ""));
}

// The name must match whole, so neither zavo_token_12 nor xzavo_token_1 counts as zavo_token_1.
// Blanks around the value are dropped and the first of two equal names wins. A missing cookie
// gives an empty value, which token_matches refuses.
TEST(ViewAccess, CookieValue) {
    struct Case {
        const char *header, *name, *value;
    };
    const Case cases[] = {
        {"zavo_token_1=abc", "zavo_token_1", "abc"},
        {"a=1; zavo_token_1=abc; b=2", "zavo_token_1", "abc"},
        {"a=1;zavo_token_1= abc ", "zavo_token_1", "abc"},
        {"zavo_token_12=abc", "zavo_token_1", ""},
        {"xzavo_token_1=abc", "zavo_token_1", ""},
        {"zavo_token_1", "zavo_token_1", ""},
        {"", "zavo_token_1", ""},
        {";;;", "zavo_token_1", ""},
        {"zavo_token_1=first; zavo_token_1=second", "zavo_token_1", "first"},
    };
    for (const Case &c : cases) EXPECT_EQ(cookie_value(c.header, c.name), c.value) << c.header;
}

TEST(ViewAccess, RandomTokensAre128BitsOfHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string t = random_token();
        // 32 hex digits at 4 bits each make the 128 bits.
        ASSERT_EQ(t.size(), 32u);
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
        seen.insert(t);
    }
    // 200 tokens form 19900 pairs, so a chance repeat among 128-bit values is out of the question:
    // a smaller set means that the generator repeats itself.
    EXPECT_EQ(seen.size(), 200u);
}

// Looks files up by their exact URL. There is no default for "/", and neither a trailing slash nor
// ".." is resolved; such names are simply not found.
TEST(ViewPage, FilesAreCompiledIn) {
    for (const char *url : {"/index.html", "/app.js", "/app.css", "/vendor/uPlot.iife.min.js",
                            "/vendor/uPlot.min.css"}) {
        const EmbeddedFile *f = find_page_file(url);
        // Fatal, as the next line reads through the pointer.
        ASSERT_NE(f, nullptr) << url;
        // Catches a file that was embedded empty or cut to a stub.
        EXPECT_GT(f->content.size(), 100u) << url;
    }
    EXPECT_EQ(find_page_file("/"), nullptr);
    EXPECT_EQ(find_page_file("/index.html/"), nullptr);
    EXPECT_EQ(find_page_file("/../index.html"), nullptr);
    // Only the prefix is tested, so a charset may follow the type.
    EXPECT_TRUE(find_page_file("/index.html")->media_type.rfind("text/html", 0) == 0);
    // the vendored library's licence travels with it, in its header comment
    EXPECT_NE(find_page_file("/vendor/uPlot.iife.min.js")->content.find("uPlot"),
              std::string_view::npos);
}

// Function 0 with a DC conductivity and one relaxation; two 40-point spectra.
class Api : public testing::Test {
   protected:
    void SetUp() override {
        ViewSetup setup;
        setup.function = plugin().describe(0);
        std::vector<double> truth;
        for (const ParameterInfo &p : setup.function.parameters) truth.push_back(p.default_value);
        truth[8] = 1e-9;   // sigma_dc
        truth[11] = 3;     // eps_inf
        truth[12] = 5;     // Delta eps 1
        truth[15] = 1e-4;  // tau HN1
        for (unsigned seed : {1u, 2u})
            setup.spectra.push_back(
                synthetic_spectrum(plugin(), setup.function, truth, 40, 0.01, seed));
        ParameterFile file =
            start_file({{"sigmadc", 2e-9}, {"Deltaeps1", 4}, {"tauHN1", 2e-4}}, {{"epsinf", 3}});
        file.file = "start";
        setup.start = resolve_parameters(file, setup.function).value();
        setup.fit.max_iterations = 50;
        api_ = std::make_unique<ViewApi>(plugin(), setup);
    }

    // Parses without exceptions: a body that is not JSON gives a discarded value and a failed
    // expectation that prints the body, instead of an exception without it. The failure is not
    // fatal, so the caller goes on.
    static Json parsed(const ApiReply &reply) {
        Json j = Json::parse(reply.body, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << reply.body;
        return j;
    }

    // The start values as the session reports them, which is also the form a request takes, so
    // tests can send them straight back.
    Json start() { return parsed(api_->session())["start"]; }

    std::unique_ptr<ViewApi> api_;
};

std::string repeated(const std::string &text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(Api, BadBodiesGet400AndAMessage) {
    struct Case {
        std::string body, message;
    };
    const Case cases[] = {
        {"", "not JSON"},
        {"nul", "not JSON"},
        {"{} {}", "not JSON"},
        {"\"spectrum\"", "must be a JSON object"},
        {"null", "must be a JSON object"},
        {R"({"spectrum": 2})", "index from 0 to 1"},
        {R"({"spectrum": 1e0})", "index from 0 to 1"},
        {R"({"spectrum": 18446744073709551616})", "index from 0 to 1"},
        {R"({"spectrum": null})", "index from 0 to 1"},
        {R"({"parameters": null})", "must be an object"},
        {R"({"parameters": {"R1": "1"}})", "parameters: parameter 'R1'"},
        {R"({"parameters": {"R1": 1e999}})", "not JSON"},  // beyond a double
        {R"({"parameters": {"R1": {"value": 1, "colour": 2}}})", "parameters: parameter 'R1'"},
        {R"({"parameters": {"R1": {"value": 1, "min": 2, "max": 1}}})",
         "parameters: parameter 'R1'"},
        {R"({"parameters": {"": 1}})", "parameters: parameter ''"},
        {R"({"parameters": {"tauHN1": {"value": 0, "log": true}}})", "log scale"},
        {R"({"spectrum": 0, "extra": 1})", "unknown member 'extra'"},
        // a name given twice, of which the parser would keep the last
        {R"({"spectrum": 0, "spectrum": 1})", "'spectrum' given twice"},
        {R"({"parameters": {"R1": 600, "R1": 700}})", "parameters: parameter 'R1': named twice"},
        {R"({"parameters": {"R1": {"value": 600, "vary": true, "vary": false}}})",
         "parameters: parameter 'R1': 'vary' given twice"},
        {R"({"parameters": {"R1": 600}, "parameters": {}})", "'parameters' given twice"},
        // nested as no request is: within the server's megabyte, and deep
        // enough to overflow a thread's stack if walked recursively
        {R"({"parameters": {"R1": )" + std::string(200000, '[') + std::string(200000, ']') + "}}",
         "nested deeper than"},
        {R"({"parameters": )" + repeated(R"({"a": )", 150000) + "1" + std::string(150000, '}') +
             "}",
         "nested deeper than"},
    };
    for (const Case &c : cases) {
        for (ApiReply reply :
             {api_->evaluate(c.body), api_->fit(c.body), api_->auto_start(c.body)}) {
            EXPECT_EQ(reply.status, 400) << c.body;
            const Json j = parsed(reply);
            EXPECT_NE(j.value("error", std::string()).find(c.message), std::string::npos)
                << c.body << " -> " << reply.body;
        }
    }
    const ApiReply points = api_->evaluate(R"({"points": 10001})");
    EXPECT_EQ(points.status, 400);
    EXPECT_EQ(api_->fit(R"({"points": 10})").status, 400);  // a fit has no curve
}

TEST_F(Api, EvaluateGivesTheModelTheResidualsAndTheCurve) {
    // Seven curve points against 40 data points, so that the two lengths cannot be confused in the
    // reply.
    Json request = {{"spectrum", 1}, {"parameters", start()}, {"points", 7}};
    const ApiReply reply = api_->evaluate(request.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json j = parsed(reply);
    // The sizes are asserted first because j is const, and an index past the end of a const array
    // is undefined.
    ASSERT_EQ(j["eps_real"].size(), 40u);
    ASSERT_EQ(j["residual_imag"].size(), 40u);
    const Json &curve = j["curve"];
    ASSERT_EQ(curve["frequency"].size(), 7u);
    // the curve spans the data's frequencies, ends exact
    EXPECT_EQ(curve["frequency"][0].get<double>(), 1e-2);
    // Compared exactly on purpose: an end computed through logarithms could miss 1e7 by a rounding
    // error.
    EXPECT_EQ(curve["frequency"][6].get<double>(), 1e7);

    // the residuals are the log weighting's, chi2 their sum of squares
    double chi2 = 0;
    for (std::size_t i = 0; i < 40; ++i)
        for (const char *r : {"residual_real", "residual_imag"})
            chi2 += std::pow(j[r][i].get<double>(), 2);
    // The sum has 80 terms, two for each point. The relative tolerance leaves room only for
    // rounding, as the terms may be added in another order.
    EXPECT_NEAR(j["chi2"].get<double>(), chi2, 1e-12 * chi2);
    // and the session's current values are these
    EXPECT_EQ(parsed(api_->session())["current"], start());
}

TEST_F(Api, ValuesTheModelCannotTakeGiveNulls) {
    // a negative permittivity: no log residual; a NaN frequency response
    // shows as null, never as a bad body
    const ApiReply reply = api_->evaluate(R"({"parameters": {"epsinf": -3}, "points": 3})");
    // Values that give no residual are not a bad request, so the status stays 200. JSON has no
    // NaN, hence null for chi2 and the residual, while the model's own values are still numbers.
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json j = parsed(reply);
    EXPECT_TRUE(j["chi2"].is_null());
    EXPECT_TRUE(j["residual_real"][0].is_null());
    EXPECT_TRUE(j["eps_real"][0].is_number());
}

TEST_F(Api, FitGivesTheResultEntryAndMovesTheCurrentValues) {
    const Json request = {{"spectrum", 0}, {"parameters", start()}};
    const ApiReply reply = api_->fit(request.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json entry = parsed(reply);
    EXPECT_TRUE(entry["converged"].get<bool>()) << reply.body;
    EXPECT_EQ(entry["points"].get<int>(), 40);
    // The reply lists every parameter of the function, fixed ones included, not only those that
    // were fitted.
    EXPECT_EQ(entry["parameters"].size(), 24u);
    EXPECT_TRUE(entry["parameters"]["τHN1"]["vary"].get<bool>());
    // Read after the fit, which must have stored its result as the session's current values.
    const Json current = parsed(api_->session())["current"];
    EXPECT_EQ(current["τHN1"]["value"], entry["parameters"]["τHN1"]["value"]);
    EXPECT_EQ(current["ε∞"], start()["ε∞"]);

    // nothing varied: the statistics at the given values
    const ApiReply none = api_->fit(R"({"parameters": {"epsinf": {"value": 3, "vary": false}}})");
    // The request names one parameter and fixes it, which leaves nothing to fit, and that is no
    // error. The chi2 must then equal the one evaluate gives for the same value, exactly, although
    // one request writes it as an object and the other as a bare number.
    ASSERT_EQ(none.status, 200) << none.body;
    EXPECT_FALSE(parsed(none)["parameters"]["ε∞"]["vary"].get<bool>());
    EXPECT_EQ(parsed(none)["chi2"],
              parsed(api_->evaluate(R"({"parameters": {"epsinf": 3}})"))["chi2"]);
}

// Evaluations and fits at once from several threads, as the server's
// workers call them.
TEST_F(Api, HandlersConcurrent) {
    const std::string evaluate = Json{{"parameters", start()}, {"points", 50}}.dump();
    // Carries its own spectrum and start values, so the outcome must not depend on the current
    // values that the other threads are moving meanwhile.
    const std::string fit = Json{{"spectrum", 1}, {"parameters", start()}}.dump();
    // The reference result, made before any other thread exists.
    const ApiReply alone = api_->fit(fit);
    std::vector<std::thread> threads;
    // Sized beforehand so that each thread writes only its own element and no lock is needed;
    // appending from the threads would be a data race.
    std::vector<ApiReply> fits(3);
    for (int t = 0; t < 3; ++t) {
        // t is captured by copy because the loop changes it while the threads run. The rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) EXPECT_EQ(api_->evaluate(evaluate).status, 200);
            fits[static_cast<std::size_t>(t)] = api_->fit(fit);
            EXPECT_EQ(api_->session().status, 200);
        });
    }
    // Must come before fits is read, and before the threads are destroyed: destroying one that is
    // still joinable ends the program.
    for (std::thread &t : threads) t.join();
    // The time a fit took differs from run to run; all other members must be equal. Json is taken
    // by value, so the erase works on a copy.
    auto without_seconds = [](Json j) {
        j.erase("seconds");
        return j;
    };
    for (const ApiReply &r : fits)
        EXPECT_EQ(without_seconds(parsed(r)), without_seconds(parsed(alone)));
}

// The request fixes epsinf at 3, and the automatic choice has to respect that while it decides
// about the other parameters.
TEST_F(Api, AutoChoosesAModelAndKeepsWhatTheRequestNames) {
    const ApiReply reply = api_->auto_start(
        R"({"spectrum": 1, "parameters": {"epsinf": {"value": 3, "vary": false}}})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json entry = parsed(reply);
    ASSERT_TRUE(entry["auto"]["candidates"].is_array());
    // chosen is an index into candidates, so it has to be below their number; with no candidates
    // at all this fails as well.
    EXPECT_LT(entry["auto"]["chosen"].get<std::size_t>(), entry["auto"]["candidates"].size());
    EXPECT_EQ(entry["parameters"]["ε∞"]["value"], 3.0);
    EXPECT_FALSE(entry["parameters"]["ε∞"]["vary"].get<bool>());
    // the one relaxation is found, and the current values are the fit's
    EXPECT_TRUE(entry["parameters"]["τHN1"]["vary"].get<bool>());
    // As after a plain fit, the session's current values are those of the returned entry.
    const Json current = parsed(api_->session())["current"];
    EXPECT_EQ(current["τHN1"]["value"], entry["parameters"]["τHN1"]["value"]);
    EXPECT_TRUE(parsed(api_->session())["auto"].get<bool>());
}

// Auto keeps the parameter file beside the estimates as fit --auto does: a
// parameter the request varies with bounds alone starts at the estimate (it
// was refused, as a start of 0 outside them); an evaluation or a fit, which
// have no estimates, still need its start.
TEST_F(Api, AutoStartsAParameterGivenBoundsAloneAtTheEstimate) {
    const char *body = R"({"spectrum": 0, "parameters": {"tauHN1": {"min": 1e-5, "max": 1e-3}}})";
    const ApiReply reply = api_->auto_start(body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json tau = parsed(reply)["parameters"]["τHN1"];
    EXPECT_TRUE(tau["vary"].get<bool>());
    EXPECT_EQ(tau["min"], 1e-5);
    EXPECT_EQ(tau["max"], 1e-3);
    EXPECT_NEAR(std::log10(tau["value"].get<double>()), -4, 0.1) << tau;
    for (const ApiReply &r : {api_->evaluate(body), api_->fit(body)}) EXPECT_EQ(r.status, 400);
}

}  // namespace
}  // namespace zavo_host
