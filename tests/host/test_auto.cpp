// Fitting without a hand-made start: the model choice on spectra of known
// elements, a parameter file's settings kept, and the program's --auto and
// guess as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auto_model.h"
#include "csv_writer.h"
#include "parameters.h"
#include "plugin.h"
#include "program.h"
#include "synthetic.h"
#include "test_plugin.h"

namespace zavo_host {
namespace {

// Starts from each parameter's default and overwrites the named ones, so a test lists only what
// differs. A parameter's position must be its index in function.parameters, and every name must
// exist, as the lookup's result is used unchecked.
std::vector<double> vector_of(const FunctionInfo &function,
                              const std::map<std::string, double> &set) {
    std::vector<double> v;
    for (const ParameterInfo &p : function.parameters) v.push_back(p.default_value);
    for (const auto &[name, value] : set)
        v[static_cast<std::size_t>(find_parameter(function, name)->position)] = value;
    return v;
}

// Two relaxations two and a half decades apart over a weak conductivity.
const std::map<std::string, double> kTwoRelaxations = {
    {"epsinf", 3},     {"sigmadc", 1e-13}, {"Deltaeps1", 5}, {"tauHN1", 1e-5},
    {"alphaHN1", 0.1}, {"Deltaeps2", 3},   {"tauHN2", 3e-3}, {"betaHN2", 0.7}};

// the candidates are fitted on four threads: under ThreadSanitizer too
TEST(AutoModel, TwoRelaxationsAreTwoHavriliakNegamiTermsConcurrent) {
    const FunctionInfo function = plugin().describe(0);
    // 100 points over nine decades with 1 % noise. The seed is fixed, so each run fits the same
    // data and the choice of model can be asserted.
    const Spectrum s =
        synthetic_spectrum(plugin(), function, vector_of(function, kTwoRelaxations), 100, 0.01, 3);
    // The null pointer means no parameter file has a say in the choice; the last argument is the
    // number of threads.
    const AutoFit fit = fit_auto(plugin(), function, s, nullptr, FitOptions{}, 4);
    const AutoCandidate &best = fit.best();
    EXPECT_EQ(best.elements.hn, 2);
    EXPECT_EQ(best.elements.drc, 0);
    EXPECT_TRUE(best.fit.converged);
    // the noise's own level: 1 % in log10 is 0.0043
    EXPECT_LT(best.fit.reduced_chi2, 1.3 * std::pow(0.01 / std::log(10.0), 2));
    // the elements left out are off by their parameters
    const ElementPositions at(function);
    // The positions count from 0, so tau_hn[2] belongs to the third HN term. Exact equality is
    // right here: a term left out holds a plain 0, not a fitted value close to it.
    EXPECT_EQ(best.fit.values[static_cast<std::size_t>(at.tau_hn[2])], 0.0);
    EXPECT_EQ(best.fit.values[static_cast<std::size_t>(at.R[0])], 0.0);
    EXPECT_EQ(best.fit.values[static_cast<std::size_t>(at.s)], 0.0);
    // every candidate was fitted; the chosen one has the least BIC of the sound
    for (const AutoCandidate &c : fit.candidates) {
        EXPECT_GT(c.fit.evaluations, 0);
        // A candidate that is undetermined, switched off or not converged may have a lower BIC
        // than the chosen one, so it is kept out of the comparison. The chosen one meets itself
        // here, which is why equality passes.
        if (!c.undetermined && !c.switched_off && c.fit.converged) {
            EXPECT_GE(c.bic, best.bic);
        }
    }
}

// Hopping conduction (function 1): the Dyre term where the data have its
// dispersion, left out where the same conductivity has none.
TEST(AutoModel, TheDyreTermWhereTheConductionHopsConcurrent) {
    const FunctionInfo function = plugin().describe(1);
    const ElementPositions at(function);
    // With tauD at 1e-4 the Dyre dispersion lies inside the measured range of 10 mHz to 10 MHz, so
    // the data can tell it from a plain conductivity.
    std::map<std::string, double> hopping = {
        {"epsinf", 3}, {"sigmadc", 1e-8}, {"tauD", 1e-4}, {"Deltaeps1", 4}, {"tauHN1", 1e-8}};
    const Spectrum with =
        synthetic_spectrum(plugin(), function, vector_of(function, hopping), 100, 0.01, 21);
    // the choice held: best() refers into it
    const AutoFit with_fit = fit_auto(plugin(), function, with, nullptr, FitOptions{}, 4);
    const AutoCandidate &dyre = with_fit.best();
    EXPECT_TRUE(dyre.elements.dyre);
    EXPECT_TRUE(dyre.fit.converged);
    const double tau_d = dyre.fit.values[static_cast<std::size_t>(at.tau_d)];
    // Compared in decades: 0.1 allows roughly 7.9e-5 to 1.26e-4 around the true 1e-4.
    EXPECT_NEAR(std::log10(tau_d), -4, 0.1) << tau_d;

    // Only the Dyre time changes, 0 switching the term off; conductivity and relaxation stay. The
    // different choice below therefore comes from the dispersion, not from another sample.
    hopping["tauD"] = 0;
    const Spectrum without =
        synthetic_spectrum(plugin(), function, vector_of(function, hopping), 100, 0.01, 22);
    const AutoFit without_fit = fit_auto(plugin(), function, without, nullptr, FitOptions{}, 4);
    const AutoCandidate &plain = without_fit.best();
    EXPECT_FALSE(plain.elements.dyre);
    EXPECT_EQ(plain.fit.values[static_cast<std::size_t>(at.tau_d)], 0.0);
}

// A noise-free spectrum as zavo eval writes it fits to rounding: nothing in
// it is a relaxation, neither for the estimates nor as a term added to a
// model that leaves no excess.
TEST(AutoModel, ANoiseFreeConductivityIsSigmaDcAndEpsInfAlone) {
    const FunctionInfo function = plugin().describe(0);
    const Spectrum s =
        model_spectrum(plugin(), function, vector_of(function, {{"epsinf", 3}, {"sigmadc", 1e-8}}),
                       0.01, 1e7, 300);
    const AutoFit fit = fit_auto(plugin(), function, s, nullptr, FitOptions{}, 4);
    const AutoCandidate &best = fit.best();
    EXPECT_EQ(best.elements.hn, 0);
    EXPECT_EQ(best.elements.drc, 0);
    EXPECT_FALSE(best.elements.udr);
    EXPECT_TRUE(best.fit.converged);
    const ElementPositions at(function);
    EXPECT_NEAR(best.fit.values[static_cast<std::size_t>(at.eps_inf)], 3, 1e-9);
    EXPECT_NEAR(best.fit.values[static_cast<std::size_t>(at.sigma_dc)], 1e-8, 1e-17);
    for (const AutoCandidate &c : fit.candidates) EXPECT_FALSE(c.added) << c.fit.chi2;
}

// Settings from a parameter file must hold in every candidate, not only in the one chosen, so the
// loop at the end goes through all of them.
TEST(AutoModel, FixedValuesOfAParameterFileSurvive) {
    const FunctionInfo function = plugin().describe(0);
    const Spectrum s =
        synthetic_spectrum(plugin(), function, vector_of(function, kTwoRelaxations), 100, 0.01, 5);
    // Two vectors run in parallel, both indexed by parameter position: `setup` has a setting for
    // every parameter, here resolved from an empty file, and `named` marks those the file
    // mentions. A test that changes a setting has to set its mark as well.
    ParameterOverrides overrides;
    overrides.setup = resolve_parameters(ParameterFile{}, function).value();
    overrides.named.assign(function.parameters.size(), false);
    const ElementPositions at(function);
    auto fix = [&](int pos, double value) {
        ParameterSetting fixed;
        fixed.value = value;
        fixed.vary = false;
        overrides.setup[static_cast<std::size_t>(pos)] = fixed;
        overrides.named[static_cast<std::size_t>(pos)] = true;
    };
    // Both values are deliberately off the truth of 3 and 0.1. A fit that let them vary would move
    // away from them, and the exact comparisons below would fail.
    fix(at.eps_inf, 3.05);
    fix(at.alpha_hn[0], 0.125);
    // a bound the file sets is kept too
    ParameterSetting bounded;
    bounded.value = 0.9;
    bounded.vary = true;
    bounded.min = 0.8;
    bounded.max = 1;
    overrides.setup[static_cast<std::size_t>(at.beta_hn[0])] = bounded;
    overrides.named[static_cast<std::size_t>(at.beta_hn[0])] = true;
    const AutoFit fit = fit_auto(plugin(), function, s, &overrides, FitOptions{}, 4);
    for (const AutoCandidate &c : fit.candidates) {
        EXPECT_EQ(c.fit.values[static_cast<std::size_t>(at.eps_inf)], 3.05);
        EXPECT_EQ(c.fit.values[static_cast<std::size_t>(at.alpha_hn[0])], 0.125);
        // This one varies, so only its range can be checked, not a value.
        const double beta = c.fit.values[static_cast<std::size_t>(at.beta_hn[0])];
        EXPECT_TRUE(beta >= 0.8 && beta <= 1) << beta;
    }
}

// Naming an element in the file takes the decision away from the model choice: it is then in every
// candidate or in none, whatever the data favour.
TEST(AutoModel, ElementsAParameterFileSwitchesAreInOrOutOfEveryCandidate) {
    const FunctionInfo function = plugin().describe(0);
    const Spectrum s =
        synthetic_spectrum(plugin(), function, vector_of(function, kTwoRelaxations), 60, 0.01, 11);
    ParameterOverrides overrides;
    overrides.setup = resolve_parameters(ParameterFile{}, function).value();
    overrides.named.assign(function.parameters.size(), false);
    const ElementPositions at(function);
    // the third HN term off (tau fixed at 0), the universal response on
    overrides.named[static_cast<std::size_t>(at.tau_hn[2])] = true;
    // A nonzero start that may vary between 0.05 and 0.95 turns the element on, and the lower
    // bound keeps the fit from taking it back to 0. The spectrum was made without naming this
    // element, so its presence must come from the file.
    ParameterSetting s_on;
    s_on.value = 0.5;
    s_on.vary = true;
    s_on.min = 0.05;
    s_on.max = 0.95;
    overrides.setup[static_cast<std::size_t>(at.s)] = s_on;
    overrides.named[static_cast<std::size_t>(at.s)] = true;
    const AutoFit fit = fit_auto(plugin(), function, s, &overrides, FitOptions{}, 4);
    for (const AutoCandidate &c : fit.candidates) {
        // Two HN terms at most, since the third is held off.
        EXPECT_LT(c.elements.hn, 3);
        EXPECT_TRUE(c.elements.udr);
        EXPECT_EQ(c.fit.values[static_cast<std::size_t>(at.tau_hn[2])], 0.0);
    }
}

// The folder `name` of the tests' own (created), holding two.csv: the two
// relaxations at 80 points with noise, as a user's file.
std::filesystem::path two_relaxations_file(const std::string &name) {
    const std::filesystem::path dir = std::filesystem::path(ZAVO_AUTO_DIR) / name;
    std::filesystem::create_directories(dir);
    const FunctionInfo function = plugin().describe(0);
    const Spectrum s =
        synthetic_spectrum(plugin(), function, vector_of(function, kTwoRelaxations), 80, 0.01, 9);
    std::ostringstream csv;
    write_spectrum_csv(csv, s);
    zavo_test::write_text(dir / "two.csv", csv.str());
    return dir;
}

// eps' of 1e-10 everywhere, a resistance alone: ten times the largest eps'
// is below the floor of eps_inf's bounds, which must still hold a value
TEST(AutoModel, AStartOfASpectrumOfNoPermittivityHasBoundsTheFitTakes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ZAVO_AUTO_DIR) / "no_permittivity";
    fs::create_directories(dir);
    const FunctionInfo function = plugin().describe(0);
    const Spectrum s =
        model_spectrum(plugin(), function, vector_of(function, {{"R1", 1e5}}), 0.1, 1e6, 60);
    std::ostringstream csv;
    write_spectrum_csv(csv, s);
    zavo_test::write_text(dir / "r.csv", csv.str());
    const zavo_test::Outcome guess = zavo_test::run_program(
        ZAVO_PROGRAM, dir, {"guess", "0", "r.csv", "--save-start", "start.json"}, "guess");
    ASSERT_EQ(guess.status, 0) << guess.err;
    const nlohmann::json start = nlohmann::json::parse(zavo_test::read_text(dir / "start.json"));
    for (const auto &[name, p] : start.items()) {
        if (p.is_object() && p.contains("min") && p.contains("max") && p["min"].is_number() &&
            p["max"].is_number()) {
            EXPECT_LE(p["min"].get<double>(), p["max"].get<double>()) << name;
        }
    }
    const zavo_test::Outcome fit = zavo_test::run_program(
        ZAVO_PROGRAM, dir, {"fit", "0", "r.csv", "--params", "start.json", "--quiet"}, "fit");
    EXPECT_NE(fit.status, 1) << fit.err;
    EXPECT_NE(fit.status, 2) << fit.err;
}

TEST(AutoModel, TheProgramReportsCandidatesAndSavesAStartThatReloads) {
    namespace fs = std::filesystem;
    const fs::path dir = two_relaxations_file("");

    const zavo_test::Outcome guess =
        zavo_test::run_program(ZAVO_PROGRAM, dir, {"guess", "0", "two.csv"}, "guess");
    EXPECT_EQ(guess.status, 0) << guess.err;
    EXPECT_NE(guess.out.find("elements: HN1+HN2\n"), std::string::npos) << guess.out;

    const zavo_test::Outcome fit = zavo_test::run_program(
        ZAVO_PROGRAM, dir,
        {"fit", "0", "two.csv", "--auto", "--out", "r.json", "--save-start", "start.json"}, "fit");
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.out.find("candidates"), std::string::npos);
    const nlohmann::json r = nlohmann::json::parse(zavo_test::read_text(dir / "r.json"));
    const nlohmann::json &a = r["fits"][0]["auto"];
    ASSERT_TRUE(a["candidates"].is_array());
    const std::size_t chosen = a["chosen"];
    ASSERT_LT(chosen, a["candidates"].size());
    EXPECT_EQ(a["candidates"][chosen]["elements"], nlohmann::json({"HN1", "HN2"}));
    for (const char *key : {"chi2", "aic", "bic", "free_parameters", "converged"})
        EXPECT_TRUE(a["candidates"][chosen].contains(key)) << key;

    // a series continued: the later spectrum fits the chosen model alone
    const zavo_test::Outcome series = zavo_test::run_program(
        ZAVO_PROGRAM, dir,
        {"fit", "0", "two.csv", "two.csv", "--auto", "--continue", "--out", "c.json"}, "series");
    ASSERT_EQ(series.status, 0) << series.err;
    const nlohmann::json c = nlohmann::json::parse(zavo_test::read_text(dir / "c.json"));
    EXPECT_GT(c["fits"][0]["auto"]["candidates"].size(), 1u);
    ASSERT_EQ(c["fits"][1]["auto"]["candidates"].size(), 1u);
    EXPECT_EQ(c["fits"][1]["auto"]["candidates"][0]["elements"], nlohmann::json({"HN1", "HN2"}));
    // and its table says where it started (it said "estimates")
    EXPECT_NE(series.out.find("  previous  "), std::string::npos) << series.out;

    // the saved start refits to the same chi2 by hand
    const zavo_test::Outcome again = zavo_test::run_program(
        ZAVO_PROGRAM, dir, {"fit", "0", "two.csv", "--params", "start.json", "--out", "again.json"},
        "again");
    ASSERT_EQ(again.status, 0) << again.err;
    const nlohmann::json b = nlohmann::json::parse(zavo_test::read_text(dir / "again.json"));
    EXPECT_NEAR(b["fits"][0]["chi2"].get<double>(), r["fits"][0]["chi2"].get<double>(),
                1e-6 * r["fits"][0]["chi2"].get<double>());
}

// What a parameter file names is kept, in the start guess saves and in that
// of fit --auto, and a parameter it varies without a value starts at the
// estimate, within its bounds (it started at the descriptor's default, which
// was refused as outside them, or started there).
TEST(AutoModel, AParameterFileKeepsWhatItNamesAndTheEstimatesGiveTheRest) {
    namespace fs = std::filesystem;
    const fs::path dir = two_relaxations_file("kept");
    const zavo_test::Outcome plain = zavo_test::run_program(
        ZAVO_PROGRAM, dir, {"guess", "0", "two.csv", "--save-start", "plain.json"}, "plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const nlohmann::json estimated =
        nlohmann::json::parse(zavo_test::read_text(dir / "plain.json"));

    struct Case {
        const char *file;       // the parameter file
        const char *parameter;  // as the start file names it
        nlohmann::json kept;    // its start's fields, as the file or its name gives them
    };
    const Case cases[] = {
        {R"({"tauHN1": {"min": 1e-6, "max": 1e-4}})",
         "τHN1",
         {{"vary", true}, {"min", 1e-6}, {"max", 1e-4}, {"log", true}}},
        {R"({"βHN1": {"min": 0.8}})", "βHN1", {{"vary", true}, {"min", 0.8}, {"max", 1.0}}},
        // an element the file switches on by a bound alone: in the model
        {R"({"R1": {"max": 1e30}})", "R1", {{"vary", true}, {"max", 1e30}, {"log", true}}},
        {R"({"ε∞": {"value": 3.05, "vary": false}})", "ε∞", {{"value", 3.05}, {"vary", false}}},
        {R"({"alphaHN2": {"value": 0.125, "max": 0.5}})",
         "αHN2",
         {{"value", 0.125}, {"vary", true}, {"max", 0.5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        zavo_test::write_text(dir / "params.json", c.file);
        const zavo_test::Outcome guess = zavo_test::run_program(
            ZAVO_PROGRAM, dir,
            {"guess", "0", "two.csv", "--params", "params.json", "--save-start", "guess.json"},
            "guess");
        ASSERT_EQ(guess.status, 0) << guess.err;
        const zavo_test::Outcome fit =
            zavo_test::run_program(ZAVO_PROGRAM, dir,
                                   {"fit", "0", "two.csv", "--auto", "--params", "params.json",
                                    "--save-start", "fit.json", "--out", "r.json"},
                                   "fit");
        ASSERT_EQ(fit.status, 0) << fit.err;
        const nlohmann::json guessed =
            nlohmann::json::parse(zavo_test::read_text(dir / "guess.json"))[c.parameter];
        for (const auto &[field, value] : c.kept.items()) EXPECT_EQ(guessed[field], value) << field;
        if (!c.kept.contains("value")) {
            // the estimate where the estimates hold the element, else inside the bounds
            // (the start file leaves out what is fixed at its default)
            const double v = guessed["value"], lo = guessed.value("min", 0.0),
                         hi = guessed.value("max", 1e300);
            if (estimated.contains(c.parameter)) {
                const nlohmann::json &mine = estimated[c.parameter];
                EXPECT_EQ(v, std::clamp(mine["value"].get<double>(), lo, hi)) << mine;
            }
            EXPECT_TRUE(v > 0 && v >= lo && v <= hi) << guessed;
        }
        // the chosen model's start and its result keep the file's fields
        const nlohmann::json started =
            nlohmann::json::parse(zavo_test::read_text(dir / "fit.json"))[c.parameter];
        const nlohmann::json result = nlohmann::json::parse(
            zavo_test::read_text(dir / "r.json"))["fits"][0]["parameters"][c.parameter];
        for (const auto &[field, value] : c.kept.items()) {
            if (field != "value" || c.kept["vary"] == false) {
                EXPECT_EQ(started[field], value) << field;
            }
        }
        if (c.kept["vary"] == false) {
            EXPECT_EQ(result["value"], c.kept["value"]);
        }
        EXPECT_LE(result["value"].get<double>(), started.value("max", 1e300));
        EXPECT_GE(result["value"].get<double>(), started.value("min", 0.0));
    }
}

// The candidates table says by which rule the chosen one was chosen: a
// fixed conductivity a decade of decades above the data's leaves no sound
// candidate, and few iterations no converged one (the table said "least BIC
// among the converged and sound" of each).
TEST(AutoModel, TheCandidatesTableSaysHowTheChosenOneWasChosen) {
    namespace fs = std::filesystem;
    const fs::path dir = two_relaxations_file("rule");
    zavo_test::write_text(dir / "fixed.json", R"({"sigmadc": {"value": 1, "vary": false}})");
    const struct {
        std::vector<std::string> options;
        int status;
        const char *rule;
    } cases[] = {
        {{}, 0, "least BIC among the converged and sound"},
        {{"--params", "fixed.json"}, 0, "none is sound, least BIC among those not stopped early"},
        {{"--max-iterations", "3"}, 3, "no sound one converged, least BIC among the sound"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"fit", "0", "two.csv", "--auto"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const zavo_test::Outcome fit = zavo_test::run_program(ZAVO_PROGRAM, dir, args, "fit");
        EXPECT_EQ(fit.status, c.status) << fit.err;
        EXPECT_NE(fit.out.find(std::string("   candidates (chosen: ") + c.rule + ", *):\n"),
                  std::string::npos)
            << fit.out;
    }
}

}  // namespace
}  // namespace zavo_host
