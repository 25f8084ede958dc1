// The fit engine through the `zavo` program: what the fit of a parameter file
// ends as (exit status, converged, each parameter's status), a start on a
// bound that the fit leaves, a parameter the data do not determine, and the
// same result for every thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using zavo_test::Outcome;
using zavo_test::read_text;
using zavo_test::write_text;

// Blocking electrodes in series with a conducting sample with one relaxation.
const char *const kTruth =
    R"({"R1": 1e10, "C1": 1e-9, "alphadrc1": 0.1, "sigmadc": 1e-8, "epsinf": 3,
                               "Deltaeps1": 5, "alphaHN1": 0.2, "betaHN1": 0.8, "tauHN1": 1e-6})";

// A start for fits of it, eight parameters varied, off its values.
const char *const kTruthStart = R"({"R1": 1.5e10, "C1": 7e-10, "σdc": 1.3e-8, "ε∞": 3.5, "Δε1": 4,
                                    "αHN1": 0.3, "βHN1": 0.7, "τHN1": 1.5e-6})";

// Two overlapping relaxations and an electrode, 14 parameters.
const char *const kTwoRelaxations =
    R"({"R1": 1e11, "C1": 1e-10, "alphadrc1": 0.1, "betadrc1": 0.8, "sigmadc": 1e-10,
        "epsinf": 3, "Deltaeps1": 10, "alphaHN1": 0.2, "betaHN1": 0.6, "tauHN1": 1e-4,
        "Deltaeps2": 5, "alphaHN2": 0.1, "betaHN2": 0.8, "tauHN2": 1e-3})";

class CliFit : public zavo_test::ProgramTest {
   protected:
    CliFit() : ProgramTest("fit") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        write_spectrum("truth.csv", kTruth);
    }

    // The model at `params` at `points` frequencies with a fixed 0.5 % ripple.
    void write_spectrum(const std::string &name, const std::string &params, int points = 40) const {
        write_text(path("model.json"), params);
        write_measured(name, "model.json", "1e-2:1e7:" + std::to_string(points));
    }

    // Fits `data` with function `function` from `params`; the result entry,
    // or null when no result file was written.
    Json fit(const std::string &function, const std::string &data, const std::string &params,
             const std::vector<std::string> &extra, Outcome &outcome) const {
        write_text(path("params.json"), params);
        fs::remove(path("result.json"));
        std::vector<std::string> args = {"fit",         function, data,         "--params",
                                         "params.json", "--out",  "result.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        outcome = run(args);
        if (!fs::exists(path("result.json"))) return Json();
        const std::string text = read_text(path("result.json"));
        EXPECT_EQ(text.find("null"), std::string::npos) << "a number is never written as null";
        return Json::parse(text)["fits"][0];
    }
};

std::string n87(int celsius) {
    return std::string(ZAVO_SOURCE_DIR) + "/examples/n87-ferrite/n87_" + std::to_string(celsius) +
           "C.csv";
}

std::string n87_parameters() {
    return read_text(std::string(ZAVO_SOURCE_DIR) + "/examples/n87-ferrite/params.json");
}

struct Case {
    const char *name;
    std::string function;
    std::string data;  // a path, or "truth.csv" in the test's directory
    std::string params;
    std::vector<std::string> extra;
    int status;
    const char *message;  // on stderr, "" for none
    // converged (only when a result is written)
    bool converged;
    // parameters and the status each must end with; "a|b": a or b (the two
    // DRC elements are interchangeable, and a multi-start may find either)
    std::map<std::string, std::string> statuses;
    double chi2_at_most = INFINITY;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class CliFitOutcome : public CliFit, public testing::WithParamInterface<Case> {};

TEST_P(CliFitOutcome, EndsAsReported) {
    const Case &c = GetParam();
    Outcome r;
    const Json result = fit(c.function, c.data, c.params, c.extra, r);
    EXPECT_EQ(r.status, c.status) << r.err << r.out;
    if (*c.message) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    if (c.status == 1) {
        EXPECT_TRUE(result.is_null());
        return;
    }
    ASSERT_FALSE(result.is_null()) << r.err;
    EXPECT_EQ(result["converged"].get<bool>(), c.converged) << result["solver_message"];
    EXPECT_EQ(c.status == 0, c.converged);
    for (const auto &[names, status] : c.statuses) {
        std::string name = names.substr(0, names.find('|'));
        if (name != names && result["parameters"][name]["status"] != status)
            name = names.substr(names.find('|') + 1);
        const Json &p = result["parameters"][name];
        EXPECT_EQ(p["status"], status) << name << ": " << p.dump();
        // a standard error exactly where the parameter is free
        EXPECT_EQ(p.contains("stderr"), status == "free") << name << ": " << p.dump();
        if (status == "undetermined") {
            EXPECT_TRUE(p.contains("reason")) << p.dump();
        }
    }
    EXPECT_LE(result["chi2"].get<double>(), c.chi2_at_most);
}

// The chi2 scipy's least_squares (trf) reaches on the bundled spectra, a
// relative 1e-6 above.
constexpr double kScipy25 = 0.0140437 * (1 + 1e-6), kScipy55 = 0.00739743 * (1 + 1e-6),
                 kScipy85 = 0.0075244 * (1 + 1e-6);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFitOutcome,
    testing::Values(
        // a start of 0 for a positive quantity: the bounds of its name exclude it
        Case{"C1_from_0", "0", n87(25), R"({"R1": 500, "C1": {}})", {}, 1,
             "parameter 'C1': start value 0 is outside its bounds (0, inf)", false, {}},
        Case{"s_from_0", "0", n87(25), R"({"νc": 1e6, "s": 0})", {}, 1,
             "parameter 's': start value 0 is outside its bounds (0, 1)", false, {}},
        Case{"tauD_from_0", "1", n87(25), R"({"τD": {}})", {}, 1,
             "parameter 'τD': start value 0 is outside its bounds (0, inf)", false, {}},
        // the same with the bound widened to take 0: a fit, whatever its Jacobian
        Case{"C1_from_0_min_0", "0", n87(25), R"({"R1": 500, "C1": {"min": 0}})", {}, 0, "", true,
             {{"R1", "free"}, {"C1", "free"}}},
        // one start (two varied): s = 0 is a minimum on the bound, where the
        // data do not depend on νc; 16 starts find the one inside
        Case{"s_from_0_min_0", "0", n87(25), R"({"νc": 1e6, "s": {"value": 0, "min": 0}})", {}, 0, "", true,
             {{"νc", "undetermined"}, {"s", "at lower bound"}}},
        Case{"s_from_0_min_0_16_starts", "0", n87(25), R"({"νc": 1e6, "s": {"value": 0, "min": 0}})",
             {"--starts", "16"}, 0, "", true, {{"νc", "free"}, {"s", "free"}}},
        Case{"tauD_from_0_min_0", "1", n87(25), R"({"τD": {"min": 0}})", {}, 0, "", true, {}},
        // the bundled spectra: the bounded optimum, a parameter held at its bound
        Case{"n87_25", "0", n87(25), n87_parameters(), {}, 0, "", true, {{"βdrc1|βdrc2", "at upper bound"}}, kScipy25},
        Case{"n87_55", "0", n87(55), n87_parameters(), {}, 0, "", true, {{"βdrc1", "free"}, {"βdrc2", "free"}}, kScipy55},
        Case{"n87_85", "0", n87(85), n87_parameters(), {}, 0, "", true, {{"αdrc1|αdrc2", "at lower bound"}}, kScipy85},
        Case{"n87_25_one_start", "0", n87(25), n87_parameters(), {"--starts", "1"}, 0, "", true,
             {{"βdrc2", "at upper bound"}}, kScipy25},
        // a value beyond 1e+-100 on a log scale is not a result
        Case{"runaway_time", "0", "truth.csv",
             R"({"R1": 1e10, "C1": 1e-9, "σdc": 1e-8, "ε∞": 3, "Δε1": 5, "τHN1": 1e150})", {}, 3, "ran off: τHN1",
             false, {}},
        Case{"runaway_strength", "0", "truth.csv",
             R"({"R1": 1e10, "C1": 1e-9, "σdc": 1e-8, "ε∞": 3, "Δε1": 1e-154, "τHN1": 1e-6})", {"--starts", "1"}, 3,
             "ran off: Δε1", false, {}},
        // the solver stopped by its iteration limit, said as such whichever
        // way its last solve ended (the second ends on a bound's watch)
        Case{"iteration_limit", "0", n87(25), n87_parameters(), {"--max-iterations", "2", "--starts", "1"}, 3,
             "did not converge: the iteration limit (2) was reached", false, {}},
        Case{"iteration_limit_8", "0", n87(25), n87_parameters(), {"--max-iterations", "8", "--starts", "1"}, 3,
             "did not converge: the iteration limit (8) was reached", false, {}},
        // a robust loss whose scale is far below every residual weighs each
        // down to about its scale: the robust cost's gradient vanishes at the
        // start, whose residuals are nowhere near rounding level
        Case{"cauchy_scale_below_every_residual", "0", "truth.csv", kTruthStart,
             {"--loss", "cauchy", "--loss-scale", "1e-10"}, 3,
             "did not converge: the solver stopped where a step would still lower chi2", false, {}},
        Case{"huber_scale_below_every_residual", "0", "truth.csv", kTruthStart,
             {"--loss", "huber", "--loss-scale", "1e-20"}, 3,
             "did not converge: the solver stopped where a step would still lower chi2", false, {}}),
    [](const testing::TestParamInfo<Case> &info) { return info.param.name; });
// clang-format on

// A parameter file that varies nothing gives the start's statistics, and
// says that nothing was varied, not that the varied ones are on a bound.
TEST_F(CliFit, SaysNothingWasVaried) {
    Outcome r;
    const Json result = fit("0", "truth.csv", R"({"R1": {"value": 1e10, "vary": false}})", {}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(result["converged"].get<bool>());
    EXPECT_EQ(result["solver_message"], "no parameter is varied: the start values are the result");
    EXPECT_EQ(result["evaluations"], 1);
}

// A multi-start scouts with part of the iteration budget and goes on with
// the rest for the best: one that runs out names the whole budget.
TEST_F(CliFit, AContinuedStartNamesTheWholeIterationLimit) {
    write_spectrum("two.csv", kTwoRelaxations, 91);
    Outcome r;
    const Json result =
        fit("0", "two.csv",
            R"({"R1": 3e11, "C1": 3e-11, "alphadrc1": 0.3, "betadrc1": 0.27, "sigmadc": 3e-10,
                "epsinf": 9, "Deltaeps1": 3.3, "alphaHN1": 0.6, "betaHN1": 1, "tauHN1": 3e-4,
                "Deltaeps2": 15, "alphaHN2": 0.033, "betaHN2": 0.27, "tauHN2": 3e-3})",
            {"--max-iterations", "26"}, r);
    ASSERT_EQ(r.status, 3) << r.err << r.out;
    EXPECT_GT(result["starts"]["run"].get<int>(), 1);
    EXPECT_EQ(result["solver_message"], "the iteration limit (26) was reached");
}

// --auto fits its finalists on past their first iterations: the local fit
// kept is both legs, its evaluations and iterations counted over both (the
// N87 spectrum at 25 C ends with such a candidate).
TEST_F(CliFit, AnAutoFitCountsTheKeptFitOverBothLegs) {
    Outcome r;
    const Json result = fit("0", n87(25), "{}", {"--auto"}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(result["starts"]["run"], 1);
    EXPECT_EQ(result["starts"]["best_evaluations"], result["evaluations"]);
    const std::string kept = "(kept: start 0, " + result["iterations"].dump() + " iterations, " +
                             result["evaluations"].dump() + " evaluations)";
    EXPECT_NE(r.out.find(kept), std::string::npos) << kept << "\n" << r.out;
}

TEST_F(CliFit, LeavesABoundItStartsOnWhenTheOptimumIsInside) {
    // αHN1 (truth 0.2) from its lower bound 0, βHN1 (truth 0.8) from its upper bound 1
    Outcome r;
    const Json result =
        fit("0", "truth.csv",
            R"({"R1": 1e10, "C1": 1e-9, "σdc": 1e-8, "ε∞": 3, "Δε1": 5, "τHN1": 1e-6,
                                "αdrc1": {"value": 0.1, "vary": false}, "αHN1": 0, "βHN1": 1})",
            {"--starts", "1"}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json &alpha = result["parameters"]["αHN1"], &beta = result["parameters"]["βHN1"];
    EXPECT_EQ(alpha["status"], "free");
    EXPECT_EQ(beta["status"], "free");
    EXPECT_NEAR(alpha["value"].get<double>(), 0.2, 0.02);
    EXPECT_NEAR(beta["value"].get<double>(), 0.8, 0.05);
    EXPECT_EQ(alpha["start"], 0.0);
    EXPECT_EQ(alpha["min"], 0.0);
    EXPECT_EQ(alpha["max"], 1.0);
    EXPECT_EQ(alpha["max_excluded"], true);
    EXPECT_EQ(alpha["bounds_from"], "name");
    EXPECT_NE(r.out.find("αHN1:"), std::string::npos);
    EXPECT_NE(r.out.find("(init = 0)  [0, 1)"), std::string::npos) << r.out;
}

TEST_F(CliFit, HoldsAReleasedParameterTheStepPushesBackOntoItsBound) {
    // two overlapping relaxations and an electrode, 14 varied; βHN1 (truth
    // 0.6) starts on its upper bound 1 and is released, but the coupled
    // steps push it back: standing there it is held until the others
    // settle, then released for good, instead of crawling along the bound
    // to the iteration limit
    write_spectrum("two.csv", kTwoRelaxations, 91);
    Outcome r;
    const Json result =
        fit("0", "two.csv",
            R"({"R1": 3.333e10, "C1": 3e-10, "alphadrc1": {"value": 0.3, "max": 0.95},
            "betadrc1": {"value": 0.2667, "min": 0.05}, "sigmadc": 3e-10,
            "epsinf": {"value": 9, "max": 100}, "Deltaeps1": 3.333,
            "alphaHN1": {"value": 0.6, "max": 0.95}, "betaHN1": {"value": 1, "min": 0.05},
            "tauHN1": 3e-4, "Deltaeps2": 15, "alphaHN2": {"value": 0.03333, "max": 0.95},
            "betaHN2": {"value": 0.2667, "min": 0.05}, "tauHN2": 3e-3})",
            {"--starts", "1"}, r);
    ASSERT_EQ(r.status, 0) << r.err << result.dump();
    const Json &beta = result["parameters"]["βHN1"];
    EXPECT_EQ(beta["status"], "free");
    EXPECT_NEAR(beta["value"].get<double>(), 0.6, 0.05);
    EXPECT_LT(result["iterations"].get<int>(), 200);
}

TEST_F(CliFit, NamesAParameterTheDataDoNotDetermine) {
    // τHN2 with Δε2 = 0: the second relaxation is switched off
    Outcome r;
    const Json result =
        fit("0", "truth.csv",
            R"({"R1": 1e10, "C1": 1e-9, "σdc": 1e-8, "ε∞": 3, "Δε1": 5, "τHN1": 1e-6,
                                "αdrc1": {"value": 0.1, "vary": false}, "αHN1": 0.2, "βHN1": 0.8,
                                "τHN2": 1e-3})",
            {}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json &tau = result["parameters"]["τHN2"];
    EXPECT_EQ(tau["status"], "undetermined");
    EXPECT_EQ(tau["reason"], "the data do not depend on it");
    EXPECT_FALSE(tau.contains("stderr"));
    EXPECT_FALSE(result["correlation"].contains("τHN2"));
    EXPECT_TRUE(result["parameters"]["τHN1"].contains("stderr"));
    EXPECT_NE(r.out.find("undetermined: the data do not depend on it"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("AIC = "), std::string::npos);
}

// The result file without the time each fit took and the command line.
std::string without_seconds(const std::string &text) {
    Json j = Json::parse(text);
    for (Json &fit : j["fits"]) {
        fit.erase("seconds");
        fit.erase("command_line");
    }
    return j.dump();
}

TEST_F(CliFit, ConcurrentFitsGiveTheSameResultForEveryThreadCount) {
    const std::string params = R"({"R1": 1.5e10, "C1": 7e-10, "σdc": 1.3e-8, "ε∞": 3.5, "Δε1": 4,
                                   "αHN1": 0.3, "βHN1": 0.7, "τHN1": 1.5e-6})";
    write_spectrum("truth120.csv", kTruth, 120);
    // one start: the Jacobian's columns in parallel (from 100 points), in
    // parts of the spectrum where the threads do not divide them; eight:
    // the starts in parallel; the default: waves of starts until they
    // agree; N87 at 25 C ends with βdrc2 on its upper bound, where each
    // column's forward step leaves the box and goes the other way
    const struct {
        std::string data, params;
        const char *starts;
    } cases[] = {
        {"truth120.csv", params, "1"},
        {"truth120.csv", params, "8"},
        {"truth120.csv", params, "default"},
        {n87(25), n87_parameters(), "1"},
    };
    for (const auto &c : cases) {
        std::string first;
        for (const char *threads : {"1", "2", "3", "8"}) {
            Outcome r;
            std::vector<std::string> extra = {"--threads", threads};
            if (std::string(c.starts) != "default")
                extra.insert(extra.end(), {"--starts", c.starts});
            fit("0", c.data, c.params, extra, r);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string result = without_seconds(read_text(path("result.json")));
            if (first.empty()) first = result;
            else
                EXPECT_EQ(result, first)
                    << c.data << " --starts " << c.starts << " --threads " << threads;
        }
    }
}

// As --help says: the candidates of --auto are fitted from one start each,
// whatever --starts asks.
TEST_F(CliFit, AutoFitsEachCandidateFromOneStartWhateverStartsAsks) {
    Outcome plain, asked;
    const Json result = fit("0", "truth.csv", "{}", {"--auto", "--jobs", "2"}, plain);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(result["starts"]["run"], 1);
    const std::string expected = without_seconds(read_text(path("result.json")));
    fit("0", "truth.csv", "{}", {"--auto", "--jobs", "2", "--starts", "5"}, asked);
    ASSERT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(without_seconds(read_text(path("result.json"))), expected);
}

TEST_F(CliFit, ARobustLossDiscountsAnOutlier) {
    // one eps'' point off by a factor 100
    std::string text = read_text(path("truth.csv")), bad;
    std::istringstream in(text);
    std::string line;
    for (int k = 0; std::getline(in, line); ++k) {
        if (k == 20) {
            double f, e1, e2;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &f, &e1, &e2), 3);
            char row[128];
            std::snprintf(row, sizeof row, "%.10g,%.10g,%.10g", f, e1, 100 * e2);
            line = row;
        }
        bad += line + "\n";
    }
    write_text(path("outlier.csv"), bad);
    const std::string params = R"({"R1": 1.5e10, "C1": 7e-10, "σdc": 1.3e-8, "ε∞": 3.5, "Δε1": 4,
                                   "αHN1": 0.3, "βHN1": 0.7, "τHN1": 1.5e-6})";
    Outcome plain_run, robust_run;
    const Json plain = fit("0", "outlier.csv", params, {"--starts", "1"}, plain_run);
    const Json robust =
        fit("0", "outlier.csv", params,
            {"--starts", "1", "--loss", "cauchy", "--loss-scale", "0.01"}, robust_run);
    ASSERT_FALSE(plain.is_null());
    ASSERT_EQ(robust_run.status, 0) << robust_run.err;
    EXPECT_EQ(robust["loss"]["name"], "cauchy");
    auto off = [](const Json &fit) {
        return std::fabs(std::log(fit["parameters"]["τHN1"]["value"].get<double>() / 1e-6));
    };
    EXPECT_LT(off(robust), 0.02);
    EXPECT_LT(off(robust), off(plain));
}

}  // namespace
