// The outputs of `zavo fit` that describe the fit, through the program: the
// result file's members, its reload as start values, the curve file with
// each element's contribution, the fit window, and --json and --quiet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Forty log-spaced frequencies. The same text goes to write_measured and to `eval --freq`, so the
// rows of the data, the curve file and the eval output line up and can be compared bit by bit. The
// row and point counts expected below follow from it.
const char *const kFrequencies = "1e-2:1e7:40";

// Gives each test a measured data.csv, the start.json to fit it from and the truth.json it was
// made from. The tests run the program with file names relative to that directory, then read what
// it wrote through path(), fit_entry() and table().
class Results : public zavo_test::ProgramTest {
   protected:
    Results() : ProgramTest("results") {}

    void SetUp() override {
        ProgramTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the setup would go on in a directory that may not exist.
        if (HasFatalFailure()) return;
        // Has to come before write_measured, which takes truth.json by name to make the data.
        write_text(path("truth.json"), zavo_test::sample_truth());
        write_text(path("start.json"), zavo_test::kSampleStart);
        // the model at full precision with a 0.5 % ripple: the frequencies
        // are those `eval --freq` gives, to the bit
        write_measured("data.csv", "truth.json", kFrequencies, 17);
    }

    // Splits at commas and converts with strtod, which reads "nan" as a NaN; the curve test relies
    // on that for residuals outside the window. Text that is no number, or an empty field between
    // two commas, becomes 0 and raises no error.
    static std::vector<double> fields(const std::string &line) {
        std::vector<double> v;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, ',');) v.push_back(std::strtod(f.c_str(), nullptr));
        return v;
    }
    // A CSV file or text: its header's names and its rows.
    static std::pair<std::vector<std::string>, std::vector<std::vector<double>>> table(
        const std::string &text) {
        // The first line is taken as the header whatever it holds, and every later line as a row.
        // Rows may differ in length, so a test that indexes columns checks the header first. Empty
        // text gives no names and no rows.
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> names;
        std::istringstream header(line);
        for (std::string n; std::getline(header, n, ',');) names.push_back(n);
        std::vector<std::vector<double>> rows;
        while (std::getline(in, line)) rows.push_back(fields(line));
        return {names, rows};
    }

    // Takes only the first entry, which is the whole result when one data file was fitted. The
    // entry is returned by value, so it outlives the parsed document. Text that is not JSON
    // throws, which gtest reports as a failure of the test.
    Json fit_entry(const std::string &result) const {
        return Json::parse(read_text(path(result)))["fits"][0];
    }
};

// Stricter than ==, which takes 0.0 and -0.0 as equal. It also accepts two NaNs of the same bits,
// which == would not.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Only --fmin is given, so that one fit shows both forms of a window bound: a set one as a number
// and an open one as a string, JSON having no infinite number.
TEST_F(Results, EveryMemberIsPresentAndTyped) {
    Outcome r = run(
        {"fit", "0", "data.csv", "--params", "start.json", "--fmin", "1e-1", "--out", "r.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json e = fit_entry("r.json");
    using T = Json::value_t;
    // Where several number types are listed, the type depends on how the value is written: the
    // parser makes a literal with a fraction or an exponent a float, and a plain 1 an unsigned
    // integer. Both are right for such a member.
    const std::vector<std::pair<const char *, std::vector<T>>> members = {
        {"/data", {T::string}},
        {"/function/index", {T::number_unsigned}},
        {"/function/name", {T::string}},
        {"/plugin/path", {T::string}},
        {"/plugin/package", {T::string}},
        {"/plugin/function_version", {T::string}},
        {"/data_sha256", {T::string}},
        {"/command_line", {T::array}},
        {"/weighting", {T::string}},
        {"/window/fmin", {T::number_float}},
        {"/window/fmax", {T::string}},
        {"/host/program", {T::string}},
        {"/host/version", {T::string}},
        {"/converged", {T::boolean}},
        {"/chi2", {T::number_float}},
        {"/reduced_chi2", {T::number_float}},
        {"/points", {T::number_unsigned}},
        {"/evaluations", {T::number_unsigned, T::number_integer}},
        {"/loss/name", {T::string}},
        {"/loss/scale", {T::number_float, T::number_unsigned}},
        {"/aic", {T::number_float}},
        {"/bic", {T::number_float}},
        {"/parameters/R1/value", {T::number_float}},
        {"/parameters/R1/vary", {T::boolean}},
        {"/parameters/R1/unit", {T::string}},
        {"/parameters/R1/status", {T::string}},
        {"/parameters/R1/start", {T::number_float}},
        {"/parameters/R1/min", {T::number_float, T::number_unsigned, T::string}},
        {"/parameters/R1/max", {T::number_float, T::string}},
        {"/parameters/R1/log", {T::boolean}},
        {"/parameters/ε∞/unit", {T::string}},
        {"/parameters/αdrc1/status", {T::string}},
        {"/parameters/αdrc1/start", {T::number_float}},
    };
    // Each path is a JSON pointer from the entry's root. Presence is asserted before the type is
    // read, because a const value cannot be asked for a member it lacks.
    for (const auto &[pointer, types] : members) {
        const Json::json_pointer at(pointer);
        ASSERT_TRUE(e.contains(at)) << pointer;
        EXPECT_NE(std::find(types.begin(), types.end(), e[at].type()), types.end())
            << pointer << ": " << e[at];
    }
    EXPECT_EQ(e["function"]["name"], "DRC-DRC-(3HN|1UDR)");
    EXPECT_EQ(e["plugin"]["package"], "zavo");
    EXPECT_TRUE(fs::path(e["plugin"]["path"].get<std::string>()).is_absolute());
    EXPECT_EQ(e["window"]["fmin"], 0.1);
    // The 40 points span 9 decades in 39 steps of about 0.23 decade. Point 4 lies near 0.084 Hz
    // and point 5 near 0.14 Hz, so points 0 to 4 fall outside the window.
    EXPECT_EQ(e["points"], 35);  // 40 points, 5 of them below 0.1 Hz
    EXPECT_EQ(e["command_line"][1], "fit");
    // Holds because --out r.json ends the argument list above; an option added after it there
    // would change the last element.
    EXPECT_EQ(e["command_line"].back(), "r.json");
    EXPECT_EQ(e["parameters"]["R1"]["unit"], "Ω·cm");
    EXPECT_EQ(e["parameters"]["τHN1"]["unit"], "s");
    EXPECT_EQ(e["parameters"]["ε∞"]["unit"], "");
    EXPECT_EQ(e["parameters"]["αdrc1"]["status"], "fixed");
    EXPECT_EQ(e["parameters"]["R1"]["start"], 1.5e10);
    // JSON numbers compare by value whatever their type, so 1 and 1.0 both pass here.
    EXPECT_EQ(e["parameters"]["ε∞"]["min"], 1);
    EXPECT_EQ(e["loss"]["name"], "none");
    // the checksum of the data file, as sha256sum gives it
    Outcome sum = zavo_test::run_program("sha256sum", dir_, {"data.csv"});
    ASSERT_EQ(sum.status, 0);
    // sha256sum prints the digest, then the file name. The digest is 256 bits at 4 bits a hex
    // digit, hence the first 64 characters.
    EXPECT_EQ(e["data_sha256"], sum.out.substr(0, 64));
}

TEST_F(Results, AResultReloadsAndRefitsToTheSameChi2AtOnce) {
    Outcome first = run({"fit", "0", "data.csv", "--params", "start.json", "--out", "r1.json"});
    ASSERT_EQ(first.status, 0) << first.err;
    Outcome again = run({"fit", "0", "data.csv", "--params", "r1.json", "--out", "r2.json"});
    ASSERT_EQ(again.status, 0) << again.err;
    const Json a = fit_entry("r1.json"), b = fit_entry("r2.json");
    EXPECT_TRUE(b["converged"].get<bool>());
    EXPECT_NEAR(b["chi2"].get<double>(), a["chi2"].get<double>(), 1e-9 * a["chi2"].get<double>());
    // from the fitted values alone, converged in a few iterations
    EXPECT_EQ(b["starts"]["run"], 1);
    EXPECT_LE(b["iterations"].get<int>(), 3) << b["iterations"];
    EXPECT_LT(b["evaluations"].get<long>(), a["evaluations"].get<long>() / 2) << b["evaluations"];
    for (const auto &[name, p] : a["parameters"].items()) {
        EXPECT_EQ(b["parameters"][name]["vary"], p["vary"]) << name;
        EXPECT_NEAR(b["parameters"][name]["value"].get<double>(), p["value"].get<double>(),
                    1e-5 * std::fabs(p["value"].get<double>()))
            << name;
    }

    // entries by number; a wrong entry, a parameter file with --entry and
    // another function's result are errors
    Outcome series =
        run({"fit", "0", "data.csv", "data.csv", "--params", "start.json", "--out", "s.json"});
    ASSERT_EQ(series.status, 0) << series.err;
    EXPECT_EQ(run({"fit", "0", "data.csv", "--params", "s.json", "--entry", "1", "--quiet"}).status,
              0);
    write_text(path("none.json"), R"({"fits": []})");
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } failures[] = {
        {{"fit", "0", "data.csv", "--params", "s.json", "--entry", "2"},
         1,
         "s.json: no fit entry 2: the file has 2 entries, 0 to 1"},
        {{"fit", "0", "data.csv", "--params", "none.json"},
         1,
         "none.json: no fit entry 0: the file has no entries"},
        {{"fit", "0", "data.csv", "--params", "start.json", "--entry", "0"},
         2,
         "--entry 0: start.json is not a result file"},
        {{"fit", "0", "data.csv", "--params", "s.json", "--entry", "-1"},
         2,
         "--entry: Value -1 not in range"},
        {{"fit", "1", "data.csv", "--params", "r1.json"},
         1,
         "is a fit of DRC-DRC-(3HN|1UDR), not of DRC-DRC-(3HN|1UDR|Dyre)"},
    };
    for (const auto &f : failures) {
        Outcome r = run(f.args);
        EXPECT_EQ(r.status, f.status) << r.err;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("zavo: error: ", 0), 0u) << r.err;
    }
}

// A result read back as --params is the setup it was fitted in: each
// parameter starts from its fitted value, to the bit, with its vary flag,
// log scale and bounds, a side the file removed (written "-inf") removed
// again and a side of the name (open, or infinite as R's upper one) the
// name's.  R1 is held at a bound of the file, 2e9, where exp(log(2e9)) is
// 2000000000.0000024.
TEST_F(Results, AResultReloadsWithTheSetupItWasFittedIn) {
    write_text(
        path("given.json"),
        R"({"R1": {"value": 1.5e9, "max": 2e9}, "C1": {"value": 7e-10, "log": false}, "σdc": 1.3e-8,
                   "ε∞": {"value": 3.5, "min": null}, "Deltaeps1": {"value": 4, "max": 50},
                   "alphaHN1": {"value": 0.2, "min": null, "max": null}, "tauHN1": 1.5e-6,
                   "alphadrc1": {"value": 0.1, "vary": false}})");
    Outcome first = run({"fit", "0", "data.csv", "--params", "given.json", "--out", "r1.json"});
    ASSERT_TRUE(first.status == 0 || first.status == 3) << first.err;
    Outcome again = run({"fit", "0", "data.csv", "--params", "r1.json", "--max-iterations", "1",
                         "--out", "r2.json"});
    ASSERT_TRUE(again.status == 0 || again.status == 3) << again.err;
    const Json a = fit_entry("r1.json"), b = fit_entry("r2.json");
    for (const auto &[name, p] : a["parameters"].items()) {
        const Json &q = b["parameters"][name];
        EXPECT_TRUE(same_bits(q["start"].get<double>(), p["value"].get<double>())) << name;
        for (const char *member :
             {"vary", "min", "max", "min_excluded", "max_excluded", "bounds_from", "log"})
            EXPECT_EQ(q.value(member, Json()), p.value(member, Json())) << name << " " << member;
    }
    EXPECT_EQ(a["parameters"]["ε∞"]["min"], "-inf");
    EXPECT_EQ(a["parameters"]["R1"]["status"], "at upper bound");
    EXPECT_EQ(a["parameters"]["R1"]["value"], 2e9);
}

// A result gives a refit its start, not its weighting, loss or window: a
// refit under others says which, as the options that would repeat the fit.
TEST_F(Results, ARefitSaysWhatItDoesNotTakeFromTheResult) {
    const std::vector<std::string> fitted = {"--weight",     "proportional", "--loss", "huber",
                                             "--loss-scale", "0.05",         "--fmin", "0.1"};
    std::vector<std::string> args = {"fit",        "0",     "data.csv", "--params",
                                     "start.json", "--out", "r.json"};
    args.insert(args.end(), fitted.begin(), fitted.end());
    ASSERT_EQ(run(args).status, 0);
    const struct {
        std::vector<std::string> options;
        const char *warning;  // "" for none
    } cases[] = {
        {fitted, ""},
        {{},
         "zavo: warning: r.json: fit entry 0 was fitted with --weight proportional, --loss huber "
         "--loss-scale 0.05, --fmin 0.1 Hz; this fit is with --weight log, no --loss, no --fmin "
         "(a result file gives the start values, not these options)\n"},
        {{"--weight", "proportional", "--loss", "huber", "--loss-scale", "0.05", "--fmin", "0.1",
          "--fmax", "1e6"},
         "fitted with no --fmax; this fit is with --fmax 1e+06 Hz ("},
    };
    for (const auto &c : cases) {
        std::vector<std::string> refit = {"fit", "0", "data.csv", "--params", "r.json", "--quiet"};
        refit.insert(refit.end(), c.options.begin(), c.options.end());
        const Outcome r = run(refit);
        EXPECT_EQ(r.status, 0) << r.err;
        if (*c.warning == '\0') EXPECT_EQ(r.err, "");
        else EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    }
}

// The start `guess --save-start` writes gives back, read as --params, the
// box of every parameter the file named: a side removed with null stays
// removed, and a side the name gives, open or closed, stays as it was.
TEST_F(Results, ASavedStartReadsBackWithTheBoundsItWasGiven) {
    write_text(path("given.json"),
               R"({"ε∞": {"value": 0.5, "min": null}, "αHN1": {"value": 0.1, "min": null,
                   "max": null}, "βHN1": 0.5, "s": {"value": 0.5, "max": 0.9},
                   "R1": {"value": 1e10, "log": false}})");
    Outcome guess =
        run({"guess", "0", "data.csv", "--params", "given.json", "--save-start", "saved.json"});
    ASSERT_EQ(guess.status, 0) << guess.err;
    for (const char *params : {"given.json", "saved.json"}) {
        Outcome r = run({"fit", "0", "data.csv", "--params", params, "--max-iterations", "1",
                         "--out", std::string(params) + ".r"});
        ASSERT_TRUE(r.status == 0 || r.status == 3) << params << ": " << r.err;
    }
    const Json given = fit_entry("given.json.r"), saved = fit_entry("saved.json.r");
    for (const char *name : {"ε∞", "αHN1", "βHN1", "s", "R1"})
        for (const char *member : {"min", "max", "min_excluded", "max_excluded", "log"})
            EXPECT_EQ(saved["parameters"][name].value(member, Json()),
                      given["parameters"][name].value(member, Json()))
                << name << " " << member;
}

// Each element's columns in the curve file are the model with that element
// alone switched on (and the DC conductivity and eps_inf, which no element
// switches off), to the bit: `zavo eval` at the same frequencies with the
// fitted values and every other element off.
TEST_F(Results, TheCurveHoldsEachElementAlone) {
    // The window ends at 1e6 Hz, below the last data points, so the curve file has rows on both
    // sides of its edge.
    Outcome r = run({"fit", "0", "data.csv", "--params", "start.json", "--fmax", "1e6", "--out",
                     "r.json", "--curve", "curve.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto [names, rows] = table(read_text(path("curve.csv")));
    const std::vector<std::string> expected = {"frequency_hz",   "eps_real",       "eps_imag",
                                               "model_eps_real", "model_eps_imag", "residual_real",
                                               "residual_imag",  "drc1_eps_real",  "drc1_eps_imag",
                                               "hn1_eps_real",   "hn1_eps_imag"};
    // Fatal, because the columns are addressed by number from here on.
    ASSERT_EQ(names, expected);
    // All 40 points are in the curve file, not just those fitted: the window decides which rows
    // have residuals, not which rows exist.
    ASSERT_EQ(rows.size(), 40u);
    const auto data = table(read_text(path("data.csv"))).second;

    const Json fitted = fit_entry("r.json");
    Json values = Json::object();
    // Rebuilds a plain parameter file from the fitted values. The JSON library writes a double
    // with enough digits to read back the same one, without which the comparison of bits below
    // could not hold.
    for (const auto &[name, p] : fitted["parameters"].items())
        values[name] = {{"value", p["value"]}, {"vary", false}};
    // the whole model, DRC1 alone (HN1 off) and HN1 alone (DRC1 off)
    const struct {
        // Index of the real part in the header checked above; the imaginary part is the next
        // column. So 7 stands for drc1_eps_real and 8 for drc1_eps_imag.
        std::size_t column;
        std::map<std::string, double> off;
    } curves[] = {{3, {}}, {7, {{"Δε1", 0}, {"τHN1", 0}}}, {9, {{"R1", 0}}}};
    // Starts from a fresh copy of the fitted values each time, so that an element switched off for
    // one curve is on again for the next.
    for (const auto &c : curves) {
        Json p = values;
        for (const auto &[name, v] : c.off) p[name]["value"] = v;
        write_text(path("p.json"), p.dump());
        Outcome e = run({"eval", "0", "--params", "p.json", "--freq", kFrequencies});
        ASSERT_EQ(e.status, 0) << e.err;
        const auto model = table(e.out).second;
        ASSERT_EQ(model.size(), rows.size());
        // The eval table has the frequency, real part and imaginary part in columns 0 to 2, so its
        // columns 1 and 2 are compared with c.column and the one after it.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(same_bits(rows[i][0], model[i][0])) << i;
            EXPECT_TRUE(same_bits(rows[i][c.column], model[i][1]))
                << "column " << c.column << ", row " << i;
            EXPECT_TRUE(same_bits(rows[i][c.column + 1], model[i][2]))
                << "column " << c.column << ", row " << i;
        }
    }
    // the data as read, and the log residuals inside the window only
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(same_bits(rows[i][c], data[i][c])) << i;
        // Point 34 lies near 7.0e5 Hz and point 35 near 1.2e6 Hz, so the last five rows take this
        // branch. NaN equals nothing, itself included, hence isnan.
        if (rows[i][0] > 1e6) {
            EXPECT_TRUE(std::isnan(rows[i][5]) && std::isnan(rows[i][6])) << i;
        } else {
            // The sign is model over data: a model at twice the measured value gives about +0.301.
            EXPECT_DOUBLE_EQ(rows[i][5], std::log10(rows[i][3]) - std::log10(rows[i][1])) << i;
            EXPECT_DOUBLE_EQ(rows[i][6], std::log10(rows[i][4]) - std::log10(rows[i][2])) << i;
        }
    }
}

// With --json, standard output has one JSON document a line, one for each data file in the order
// given, equal to the entries of the result file.
TEST_F(Results, JsonAndQuietForScripts) {
    Outcome json = run({"fit", "0", "data.csv", "data.csv", "--params", "start.json", "--json",
                        "--out", "r.json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json file = Json::parse(read_text(path("r.json")));
    std::istringstream lines(json.out);
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        // Checked before fits is indexed, since an index past the end of a const array is
        // undefined. The check after the loop catches the opposite case, too few lines.
        ASSERT_LT(n, 2u);
        EXPECT_EQ(Json::parse(line), file["fits"][n]);
    }
    EXPECT_EQ(n, 2u);
    // The two outputs would mix on one stream, so the pair is refused as an option error with
    // status 2.
    Outcome both = run({"fit", "0", "data.csv", "--params", "start.json", "--json", "--out", "-"});
    EXPECT_EQ(both.status, 2) << both.err;
    EXPECT_NE(both.err.find("--json and --out - would both write to standard output"),
              std::string::npos)
        << both.err;
    Outcome quiet = run({"fit", "0", "data.csv", "--params", "start.json", "--quiet"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

// Each entry of a series records the command line with the other data files
// left out, so that the result file grows with the number of files; where a
// data file's name is also another argument (here the function's), which
// one is the file is not known, and each entry has the whole command line.
TEST_F(Results, EachEntryOfASeriesRecordsItsOwnCommandLine) {
    fs::copy_file(path("data.csv"), path("b.csv"));
    fs::copy_file(path("data.csv"), path("0"));
    const std::vector<std::string> options = {"--params", "start.json", "--starts", "1"};
    const struct {
        std::vector<std::string> data;
        bool whole;
    } cases[] = {
        {{"data.csv", "b.csv"}, false},
        {{"data.csv", "data.csv"}, false},
        {{"b.csv", "0", "data.csv"}, true},
    };
    for (const auto &c : cases) {
        // the data files before and after the options
        std::vector<std::string> args = {"fit", "0", c.data.front()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), c.data.begin() + 1, c.data.end());
        args.insert(args.end(), {"--out", "r.json"});
        Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Json fits = Json::parse(read_text(path("r.json")))["fits"];
        ASSERT_EQ(fits.size(), c.data.size());
        for (std::size_t k = 0; k < c.data.size(); ++k) {
            std::vector<std::string> expected = args;
            if (!c.whole) {
                expected = {"fit", "0"};
                if (k == 0) expected.push_back(c.data[0]);
                expected.insert(expected.end(), options.begin(), options.end());
                if (k > 0) expected.push_back(c.data[k]);
                expected.insert(expected.end(), {"--out", "r.json"});
            }
            std::vector<std::string> recorded = fits[k]["command_line"];
            ASSERT_FALSE(recorded.empty());
            recorded.erase(recorded.begin());  // the program's path
            EXPECT_EQ(recorded, expected) << c.data[0] << " ... entry " << k;
        }
        fs::remove(path("r.json"));
    }
}

TEST_F(Results, AWindowOutsideTheDataOrUpsideDownIsAnError) {
    const struct {
        std::vector<std::string> window;
        int status;
        const char *message;
    } cases[] = {
        {{"--fmin", "1e8"}, 1, "data.csv: no point at or above --fmin 1e+08 Hz\n"},
        {{"--fmax", "1e-3"}, 1, "data.csv: no point at or below --fmax 0.001 Hz\n"},
        {{"--fmin", "2e7", "--fmax", "3e7"},
         1,
         "data.csv: no point between --fmin 2e+07 Hz and --fmax 3e+07 Hz\n"},
        {{"--fmin", "10", "--fmax", "1"}, 2, "--fmin 10 Hz is above --fmax 1 Hz"},
        {{"--fmax", "-1"}, 2, "--fmax: expected a positive frequency in Hz, got '-1'"},
        {{"--fmin", "nan"}, 2, "--fmin: expected a positive frequency in Hz, got 'nan'"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"fit",        "0",     "data.csv", "--params",
                                         "start.json", "--out", "r.json"};
        args.insert(args.end(), c.window.begin(), c.window.end());
        Outcome r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("r.json")));
    }
}

// A series' summary has a column for every parameter some fit of it varied;
// a row gives value ± stderr where its fit varied the parameter and the
// value marked "(fixed)" where it did not (--auto fits each spectrum with a
// model of its own: here the electrode's DRC element in one and not in the
// other).
TEST_F(Results, TheSeriesSummaryShowsWhatEachFitVaried) {
    write_text(path("bare.json"), R"({"sigmadc": 1e-8, "epsinf": 3, "Deltaeps1": 5,
        "alphaHN1": 0.2, "tauHN1": 1e-6})");
    write_measured("bare.csv", "bare.json", kFrequencies, 17);
    Outcome r = run({"fit", "0", "data.csv", "bare.csv", "--auto", "--out", "r.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // the parameters in the descriptor's order
    const nlohmann::ordered_json fits =
        nlohmann::ordered_json::parse(read_text(path("r.json")))["fits"];
    ASSERT_EQ(fits.size(), 2u);

    // the table's lines after its title, split at runs of two blanks
    const std::size_t title = r.out.find("== series summary\n");
    ASSERT_NE(title, std::string::npos) << r.out;
    std::istringstream table(r.out.substr(title + std::strlen("== series summary\n")));
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(table, line) && !line.empty();) {
        std::vector<std::string> cells;
        for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
            const std::size_t end = line.find("  ", at);
            cells.push_back(line.substr(at, end - at));
            at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
        }
        lines.push_back(cells);
    }
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const std::vector<std::string> &head = lines[0];

    std::vector<std::string> expected = {"data", "reduced χ²"};
    for (const auto &[name, p] : fits[0]["parameters"].items())
        if (p["vary"] || fits[1]["parameters"][name]["vary"]) expected.push_back(name);
    EXPECT_EQ(head, expected) << r.out;
    bool differ = false;
    for (std::size_t k = 0; k < 2; ++k) {
        ASSERT_EQ(lines[k + 1].size(), head.size()) << r.out;
        for (std::size_t c = 2; c < head.size(); ++c) {
            const nlohmann::ordered_json &p = fits[k]["parameters"][head[c]];
            const std::string &cell = lines[k + 1][c];
            differ = differ || p["vary"] != fits[1 - k]["parameters"][head[c]]["vary"];
            const bool fixed = cell.size() > 8 && cell.substr(cell.size() - 8) == " (fixed)";
            EXPECT_EQ(fixed, !p["vary"].get<bool>())
                << head[c] << " of entry " << k << ": " << cell;
            const double value = p["value"];
            EXPECT_NEAR(std::strtod(cell.c_str(), nullptr), value, 1e-4 * std::fabs(value))
                << head[c] << " of entry " << k << ": " << cell;
        }
    }
    EXPECT_TRUE(differ) << "the two fits varied the same parameters:\n" << r.out;
}

// The series summary lines its columns up as a terminal shows them: a wide
// East Asian character takes two columns, a combining mark none (a file name
// decomposed as macOS writes it), whatever the bytes or code points.
TEST_F(Results, TheSeriesSummaryAlignsItsColumnsAsATerminalShowsThem) {
    struct Name {
        const char *file;
        std::size_t columns;
    };
    const Name names[] = {{"plain.csv", 9},
                          {"\u8a66\u6599.csv", 8},  // two wide characters
                          {"prob\u00e9.csv", 9},    // é composed
                          {"probe\u0301.csv", 9},   // e and a combining acute accent
                          {"a long name of a sample.csv", 27}};
    std::vector<std::string> args = {"fit", "0"};
    for (const Name &n : names) {
        fs::copy_file(path("data.csv"), path(n.file));
        args.push_back(n.file);
    }
    args.insert(args.end(), {"--params", "start.json", "--starts", "1", "--jobs", "2"});
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t title = r.out.find("== series summary\n");
    ASSERT_NE(title, std::string::npos) << r.out;
    std::istringstream table(r.out.substr(title + std::strlen("== series summary\n")));
    std::string line;
    ASSERT_TRUE(std::getline(table, line));
    // the reduced chi2 column begins two columns after the longest name
    const std::size_t column = 3 + 27 + 2;
    EXPECT_EQ(line.find("reduced"), column) << line;
    for (const Name &n : names) {
        ASSERT_TRUE(std::getline(table, line)) << r.out;
        const std::string head = std::string("   ") + n.file;
        ASSERT_EQ(line.compare(0, head.size(), head), 0) << n.file << "\n" << r.out;
        const std::size_t value = line.find_first_not_of(' ', head.size());
        EXPECT_EQ(3 + n.columns + (value - head.size()), column) << n.file << "\n" << r.out;
    }
}

// Files of one name in different directories are told apart in the summary
// by their directories' names, as in the plot's legend and the curve files'
// names.
TEST_F(Results, TheSeriesSummaryNamesFilesOfOneNameByTheirDirectories) {
    for (const char *directory : {"run1", "run2"}) {
        fs::create_directories(path(directory));
        fs::copy_file(path("data.csv"), path(directory) / "data.csv");
    }
    fs::copy_file(path("data.csv"), path("other.csv"));
    const Outcome r = run({"fit", "0", "run1/data.csv", "run2/./data.csv", "other.csv", "--params",
                           "start.json", "--starts", "1", "--jobs", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t title = r.out.find("== series summary\n");
    ASSERT_NE(title, std::string::npos) << r.out;
    std::istringstream table(r.out.substr(title + std::strlen("== series summary\n")));
    std::vector<std::string> rows;
    std::string line;
    ASSERT_TRUE(std::getline(table, line));
    while (std::getline(table, line) && !line.empty())
        rows.push_back(line.substr(3, line.find("  ", 3) - 3));
    EXPECT_EQ(rows, (std::vector<std::string>{"run1/data.csv", "run2/data.csv", "other.csv"}))
        << r.out;
}

}  // namespace
