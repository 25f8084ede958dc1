// The `zavo` program as a user runs it: exit status, messages on stderr,
// outputs left behind (or not), series and parallel fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using zavo_test::kSampleStart;
using zavo_test::Outcome;
using zavo_test::read_text;
using zavo_test::write_text;

// Fixture that gives each test a directory, dir_, to work in. Tests write their inputs through
// path() and then name the same files relatively in the arguments of run(), so both must refer to
// that one directory. A returned Outcome carries the exit status and the text of both output
// streams, and files() shows what the program left on disk.
class Cli : public zavo_test::ProgramTest {
   protected:
    Cli() : ProgramTest("cli") {}

    // A measured-looking spectrum: the model with a fixed 0.5 % ripple.
    void write_spectrum(const std::string &name, double scale) const {
        // The range reads START:STOP:N, here 40 points from 0.01 Hz to 10 MHz.
        // WritesAResultFileAndAPlot expects exactly 40 in the result's `points`, so the two
        // numbers must change together.
        write_sample(name, scale, "1e-2:1e7:40");
    }

    // Lists the direct entries of the directory by name, subdirectories included but not what they
    // hold. Names alone are returned, so a comparison of two lists notices a file that appears or
    // vanishes, not one whose content changes.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename());
        // directory_iterator gives no particular order, so without the sort two lists of the same
        // directory could compare unequal.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Cli, ListsAndDescribes) {
    Outcome list = run({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "package zavo\n0  DRC-DRC-(3HN|1UDR)\n1  DRC-DRC-(3HN|1UDR|Dyre)\n");
    Outcome by_index = run({"describe", "1"});
    Outcome by_name = run({"describe", "DRC-DRC-(3HN|1UDR|Dyre)"});
    EXPECT_EQ(by_index.status, 0) << by_index.err;
    EXPECT_EQ(by_index.out, by_name.out);
    EXPECT_NE(by_index.out.find("25 parameters"), std::string::npos);
    EXPECT_NE(by_index.out.find("αdrc1  alphadrc1"), std::string::npos) << by_index.out;
    EXPECT_NE(by_index.out.find("τD     tauD"), std::string::npos) << by_index.out;
    Outcome help = run({"fit", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--weight"), std::string::npos);
    // each weighting is told by its residual, in every command that fits
    for (const std::string command : {"fit", "view"}) {
        const std::string text = run({command, "--help"}).out;
        for (const std::string residual :
             {"log (log10 m - log10 d of eps' and of eps'')", "proportional ((m - d)/|d|)",
              "unit (m - d)", "modulus ((m - d)/|eps*| of the data)"})
            EXPECT_NE(text.find(residual), std::string::npos) << command << ": " << text;
    }
    // what a series does without --jobs: its fits depend on the order of the files
    EXPECT_NE(help.out.find("without it, one after another, each from the previous result"),
              std::string::npos)
        << help.out;
    // each command that reads a result file as --params says so
    for (const std::string command : {"fit", "eval", "view"}) {
        const std::string text = run({command, "--help"}).out;
        const std::size_t params = text.find("--params");
        ASSERT_NE(params, std::string::npos) << text;
        EXPECT_NE(text.find("a result file, whose", params), std::string::npos) << text;
    }
    // the curve and start files of run1/s.csv and run2/s.csv are c-run1_s.csv, c-run2_s.csv
    EXPECT_NE(help.out.find("stem is added to the name, with its directory's where stems repeat"),
              std::string::npos)
        << help.out;
    EXPECT_EQ(run({"fit"}).status, 2);
    const Outcome bare = run({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err.rfind("zavo: error: a command is required (the commands: list, ", 0), 0u)
        << bare.err;
    EXPECT_EQ(run({"frobnicate"}).status, 2);
    // the help names the commands as the messages above do
    const Outcome top = run({"--help"});
    EXPECT_NE(top.out.find("Usage: zavo [OPTIONS] COMMAND\n"), std::string::npos) << top.out;
    EXPECT_NE(top.out.find("\nCommands:\n  list "), std::string::npos) << top.out;
    EXPECT_EQ(top.out.find("ubcommand"), std::string::npos) << top.out;
    // and every help says standard output and standard error, as the messages do
    for (const std::string command : {"list", "describe", "eval", "fit", "guess", "view"}) {
        const std::string text = run({command, "--help"}).out;
        EXPECT_EQ(text.find("stdout"), std::string::npos) << text;
        EXPECT_EQ(text.find("stderr"), std::string::npos) << text;
    }
    Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zavo ", 0), 0u) << version.out;
}

// A command whose standard output cannot take what it prints (a full disk)
// fails, whatever it printed; so do --help and --version.
TEST_F(Cli, StandardOutputThatCannotBeWrittenIsAnError) {
    write_spectrum("s.csv", 1);
    write_text(path("start.json"), kSampleStart);
    const std::vector<std::vector<std::string>> commands = {
        {"list"},
        {"describe", "0"},
        {"eval", "0", "--freq", "1:10:3"},
        {"guess", "0", "s.csv"},
        {"fit", "0", "s.csv", "--params", "start.json", "--starts", "1"},
        {"fit", "0", "s.csv", "s.csv", "--params", "start.json", "--starts", "1", "--json"},
        {"--help"},
        {"fit", "--help"},
        {"--version"}};
    for (const auto &args : commands) {
        std::string command =
            "cd " + zavo_test::quoted(dir_.string()) + " && " + zavo_test::quoted(ZAVO_PROGRAM);
        for (const std::string &a : args) command += " " + zavo_test::quoted(a);
        const int raw = std::system((command + " >/dev/full 2>err.txt").c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << command;
        EXPECT_NE(read_text(path("err.txt")).find("cannot write to standard output"),
                  std::string::npos)
            << command << ": " << read_text(path("err.txt"));
    }
}

// A program started with standard output or standard error closed writes
// nothing meant for them into the files it opens: the result file stays
// JSON, and a report that could not be written fails the command.
TEST_F(Cli, ClosedStandardDescriptorsLeaveTheOutputsWhole) {
    write_spectrum("s.csv", 1);
    write_text(path("start.json"), kSampleStart);
    struct Case {
        const char *redirection;
        std::vector<std::string> args;
        std::size_t entries;
        int status;
        const char *message;  // on stderr, where it is open
    };
    const Case cases[] = {
        // the report, which went into the result file's temporary
        {">&- 2>err.txt", {"s.csv"}, 1, 1, "zavo: error: cannot write to standard output\n"},
        // the error of the missing file, which went there too
        {"2>&-", {"s.csv", "missing.csv", "s.csv", "--quiet"}, 3, 1, nullptr},
        {"<&- >out.txt 2>err.txt", {"s.csv", "--quiet"}, 1, 0, ""},
    };
    for (const Case &c : cases) {
        std::string command =
            "cd " + zavo_test::quoted(dir_.string()) + " && " + zavo_test::quoted(ZAVO_PROGRAM);
        std::vector<std::string> args = {"fit", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--params", "start.json", "--starts", "1", "--out", "r.json"});
        for (const std::string &a : args) command += " " + zavo_test::quoted(a);
        const int raw = std::system((command + " " + c.redirection).c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.redirection;
        if (c.message != nullptr) {
            EXPECT_EQ(read_text(path("err.txt")), c.message) << c.redirection;
        }
        const Json result = Json::parse(read_text(path("r.json")), nullptr, false);
        ASSERT_FALSE(result.is_discarded()) << c.redirection << ": " << read_text(path("r.json"));
        EXPECT_EQ(result["fits"].size(), c.entries) << c.redirection;
        fs::remove(path("r.json"));
        fs::remove(path("err.txt"));
    }
}

TEST_F(Cli, EvaluatesAtLogSpacedFrequencies) {
    // This sets 21 of the 24 parameters that a result of function 0 lists. The reference values
    // below therefore also depend on what the program takes for the three left out: βdrc2, αHN2
    // and βHN2.
    write_text(path("ref.json"),
               R"({"R1": 1e5, "C1": 1e-10, "αdrc1": 0.1, "βdrc1": 0.9, "R2": 1000, "C2": 1e-8,
                   "αdrc2": 0.2, "σdc": 1e-8, "νc": 1e4, "s": 0.6, "ε∞": 3, "Δε1": 5, "αHN1": 0.2,
                   "βHN1": 0.8, "τHN1": 1e-5, "Δε2": 2, "τHN2": 0.01, "Δε3": 1, "αHN3": 0.5,
                   "βHN3": 0.5, "τHN3": 1})");
    Outcome r = run(
        {"eval", "0", "--params", "ref.json", "--freq", "0.1:1e5:7", "--with", "sigma,modulus"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    // The header is consumed here so that the loop below meets nothing but numbers; std::stod
    // would throw on a column name.
    std::getline(in, line);
    EXPECT_EQ(line,
              "frequency_hz,eps_real,eps_imag,sigma_real_s_per_cm,sigma_imag_s_per_cm,"
              "modulus_real,modulus_imag");
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
        // Stops the test before the checks below index a short row; they read up to row[6].
        ASSERT_EQ(row.size(), 7u);
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(rows[0][0], 0.1);
    // Seven points from 0.1 to 1e5 span six decades in six steps, so the frequency grows tenfold
    // per row: row 0 is 0.1 Hz, row 3 is 100 Hz and row 6 is 1e5 Hz.
    EXPECT_DOUBLE_EQ(rows[3][0], 100.0);
    EXPECT_DOUBLE_EQ(rows[6][0], 1e5);
    // the library's reference values at 100 Hz and 100 kHz
    EXPECT_NEAR(rows[3][1], 23.77115072, 1e-8);
    // The tolerance is one unit in the last digit written: seven decimals here allow 1e-7, and the
    // nine decimals of the 100 kHz value allow 1e-9.
    EXPECT_NEAR(rows[3][2], 191.3382139, 1e-7);
    EXPECT_NEAR(rows[6][1], 4.938692825, 1e-9);
    for (const auto &row : rows) {
        // The derived columns are recomputed from the permittivity in the same row. w is the
        // angular frequency times the vacuum permittivity in F/cm, which makes the conductivity
        // S/cm, and m2 is the squared magnitude of the permittivity. At 100 Hz w is about
        // 5.563e-11, and times eps_imag 191.338 this gives a sigma_real of about 1.064e-8.
        const double w = 2 * M_PI * row[0] * 8.854187817e-14,
                     m2 = row[1] * row[1] + row[2] * row[2];
        // The tolerance scales with the value. Conductivities here can be near 1e-8, where a fixed
        // tolerance fit for the permittivities would accept almost anything.
        EXPECT_NEAR(row[3], w * row[2], 1e-12 * std::fabs(row[3]));
        EXPECT_NEAR(row[4], w * row[1], 1e-12 * std::fabs(row[4]));
        // The modulus is the reciprocal of the complex permittivity, hence the division by m2.
        // Without fabs the tolerance of a negative modulus would be negative and the check would
        // fail, so these two lines also require the modulus not to be negative.
        EXPECT_NEAR(row[5], row[1] / m2, 1e-12 * row[5]);
        EXPECT_NEAR(row[6], row[2] / m2, 1e-12 * row[6]);
    }
    // Runs without --params and without --with, so it also covers evaluation from the program's
    // own parameter values and the plain three-column output.
    Outcome to_file = run({"eval", "1", "--freq", "1:10:2", "--out", "d.csv"});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    // 31 characters are the header of 30 and its line end, so an extra column after eps_imag would
    // fail the comparison.
    EXPECT_EQ(read_text(path("d.csv")).substr(0, 31), "frequency_hz,eps_real,eps_imag\n");
}

// The first and last frequencies are START and STOP to the bit, whatever
// their logarithms round to, and none lies beyond them.
TEST_F(Cli, EvaluatesFromExactlyTheStartAndStopGiven) {
    for (const char *range :
         {"0.3:1e9:2", "5e-3:7:3", "2e-5:0.3:91", "123.456:33:4", "0.3:0.3:3"}) {
        Outcome r = run({"eval", "0", "--freq", range});
        ASSERT_EQ(r.status, 0) << range << ": " << r.err;
        std::vector<double> frequency;
        std::istringstream in(r.out);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) frequency.push_back(std::stod(line));
        const std::string text(range);
        const std::size_t a = text.find(':'), b = text.find(':', a + 1);
        ASSERT_GE(frequency.size(), 2u) << range;
        EXPECT_EQ(frequency.front(), std::stod(text.substr(0, a))) << range << "\n" << r.out;
        EXPECT_EQ(frequency.back(), std::stod(text.substr(a + 1, b - a - 1))) << range;
        const auto [low, high] = std::minmax(frequency.front(), frequency.back());
        for (double f : frequency) {
            EXPECT_GE(f, low) << range;
            EXPECT_LE(f, high) << range;
        }
    }
}

// eval's output read back as data is the same spectrum to the bit: the
// curve file of a fit of it repeats the data as the reader took them, each
// frequency, eps' and eps'' the text eval wrote (%.17g tells every double
// apart), the sigma and modulus columns left aside.
TEST_F(Cli, ReadsBackWhatEvalWrote) {
    write_text(path("truth.json"), zavo_test::sample_truth());
    write_text(path("start.json"), kSampleStart);
    const Outcome model = run({"eval", "0", "--params", "truth.json", "--freq", "1e-3:1e7:57",
                               "--with", "sigma,modulus", "--out", "model.csv"});
    ASSERT_EQ(model.status, 0) << model.err;
    const Outcome fit = run({"fit", "0", "model.csv", "--params", "start.json", "--starts", "1",
                             "--max-iterations", "1", "--curve", "curve.csv", "--quiet"});
    ASSERT_NE(fit.status, 1) << fit.err;
    std::istringstream written(read_text(path("model.csv"))), read(read_text(path("curve.csv")));
    auto first_three = [](const std::string &line) {
        std::size_t end = 0;
        for (int i = 0; i < 3 && end != std::string::npos; ++i) end = line.find(',', end + 1);
        return line.substr(0, end);
    };
    std::string a, b;
    std::size_t rows = 0;
    std::getline(written, a), std::getline(read, b);
    while (std::getline(written, a) && std::getline(read, b)) {
        EXPECT_EQ(first_three(a), first_three(b));
        ++rows;
    }
    EXPECT_EQ(rows, 57u);
    EXPECT_FALSE(std::getline(read, b)) << b;
}

// The modulus of an eps* whose square is beyond a double, either way: a
// conductivity at 1e-150 Hz (eps'' near 1e162) and a tiny eps* (1e-160).
TEST_F(Cli, EvaluatesTheModulusOfHugeAndTinyPermittivities) {
    struct Case {
        const char *params;
        const char *freq;
    };
    const Case cases[] = {
        {R"({"sigmadc": 1})", "1e-160:1e-140:3"},
        {R"({"sigmadc": 0, "epsinf": {"value": 1e-160, "min": 0}})", "1:10:2"},
    };
    for (const Case &c : cases) {
        write_text(path("p.json"), c.params);
        Outcome r = run({"eval", "0", "--params", "p.json", "--freq", c.freq, "--with", "modulus"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream in(r.out);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            double f, e1, e2, m1, m2;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf", &f, &e1, &e2, &m1, &m2), 5)
                << line;
            // M* = 1 / eps*: the larger part of each, the other far smaller
            const double big = std::fmax(e1, e2), m = e1 > e2 ? m1 : m2;
            EXPECT_NEAR(m * big, 1, 1e-12) << line;
        }
    }
}

// The modulus of an eps'' beyond a double (a conductivity at 1e-300 Hz,
// which the plug-in gives as inf) is 1 / inf = 0 in both parts, not NaN.
TEST_F(Cli, EvaluatesTheModulusOfAnInfinitePermittivityAsZero) {
    write_text(path("p.json"), R"({"sigmadc": 1})");
    Outcome r = run({"eval", "0", "--params", "p.json", "--freq", "1e-300:1e-300:1", "--with",
                     "sigma,modulus"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 7u) << line;
    EXPECT_EQ(fields[2], "inf") << line;
    EXPECT_EQ(fields[5], "0") << line;
    EXPECT_EQ(fields[6], "0") << line;
}

// A command that runs out of memory says so, exit status 1, and leaves no
// output: here an evaluation at 10^7 frequencies (240 MB) under a shell's
// limit of 200 MB of address space.  Not in a sanitizer's build, whose
// shadow memory needs far more address space than that.
TEST_F(Cli, SaysSoWhenItRunsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit in the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit in the limit";
#endif
#endif
    const Outcome r =
        zavo_test::run_program("sh", dir_,
                               {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", ZAVO_PROGRAM,
                                "eval", "0", "--freq", "1:1e6:10000000", "--out", "model.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zavo: error: out of memory\n");
    EXPECT_EQ(files(), std::vector<std::string>());

    // a file of a series too large to read in the memory left is an entry
    // saying so, and the files after it are fitted (a sparse file of 300 MB:
    // no disk taken)
    write_spectrum("s.csv", 1);
    write_text(path("start.json"), kSampleStart);
    write_text(path("huge.csv"), "");
    fs::resize_file(path("huge.csv"), 300u << 20);
    const Outcome series =
        zavo_test::run_program("sh", dir_,
                               {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", ZAVO_PROGRAM, "fit",
                                "0", "s.csv", "huge.csv", "s.csv", "--params", "start.json",
                                "--jobs", "1", "--starts", "1", "--out", "r.json", "--quiet"});
    EXPECT_EQ(series.status, 1) << series.err;
    EXPECT_EQ(series.err, "zavo: error: huge.csv: out of memory\n");
    const Json fits = Json::parse(read_text(path("r.json")))["fits"];
    ASSERT_EQ(fits.size(), 3u);
    EXPECT_EQ(fits[1]["error"], "huge.csv: out of memory");
    EXPECT_TRUE(fits[0]["converged"].get<bool>());
    EXPECT_TRUE(fits[2]["converged"].get<bool>());
}

// One row of the table of failing commands below. The name becomes part of the test's name, so it
// must be unique in the table and consist of letters, digits and underscores.
struct BadInput {
    const char *name;
    std::map<std::string, std::string> files;  // written beside good.csv and start.json
    std::vector<std::string> args;             // "fit" and outputs are added for fits
    // 1 in the cases where a file, parameter, function or plug-in is refused, 2 where the command
    // line itself is wrong.
    int status;
    std::vector<std::string> messages;  // each must appear on stderr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const BadInput &c, std::ostream *os) { *os << c.name; }

// Joins the directory and helpers of Cli with GetParam(), which hands the test body one row of the
// table.
class CliBadInput : public Cli, public testing::WithParamInterface<BadInput> {};

TEST_P(CliBadInput, FailsCleanlyAndLeavesNoOutput) {
    const BadInput &c = GetParam();
    write_spectrum("good.csv", 1.0);
    write_text(path("start.json"), kSampleStart);
    for (const auto &[name, text] : c.files) write_text(path(name), text);
    // Taken after all inputs are written and before the program runs, so whatever is new in the
    // later list was left by the program.
    const std::vector<std::string> before = files();

    // every output the command can write, unless the case names it
    std::vector<std::string> args = c.args;
    // Appends an option with its file unless the case already has that option as an argument of
    // its own. For bad_plot_extension, --out and --curve are added while its own --plot p.eps
    // stays. It captures args by reference because it both searches and extends it.
    auto add_output = [&](const std::string &option, const std::string &file) {
        if (std::find(args.begin(), args.end(), option) == args.end())
            args.insert(args.end(), {option, file});
    };
    // The choice rests on the first argument, so args must not be empty. Commands such as
    // describe, guess or the misspelt fitt get no outputs added, nor does a case that starts with
    // --plugin.
    if (args.front() == "fit") {
        add_output("--out", "result.json");
        add_output("--curve", "curve.csv");
        add_output("--plot", "plot.png");
    }
    // output_directory_missing brings its own --out and keeps it, since the missing directory is
    // what it tests.
    if (args.front() == "eval") add_output("--out", "model.csv");
    Outcome r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string &m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    // The first line end must also be the last character, which means exactly one line. With empty
    // stderr both sides would be the largest size_t and agree; the message check above is what
    // fails then, as the cases all expect some text.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    // A leftover temporary file would show up as an additional name, just as a finished output
    // would.
    EXPECT_EQ(files(), before) << "no output, no temporary file";
}

const std::string kHeader = "frequency_hz,eps_real,eps_imag\n";
// a result file's first entry, as much of it as a refit reads
const std::string kResultFile =
    R"json({"fits": [{"function": {"index": 0, "name": "DRC-DRC-(3HN|1UDR)"},
                      "parameters": {"R1": {"value": 1e5, "vary": true}}}]})json";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadInput,
    testing::Values(
        BadInput{"missing_data", {}, {"fit", "0", "nowhere.csv", "--params", "start.json"}, 1,
                 {"nowhere.csv: cannot read"}},
        BadInput{"missing_params", {}, {"fit", "0", "good.csv", "--params", "nowhere.json"}, 1,
                 {"nowhere.json: cannot read"}},
        BadInput{"directory_as_data", {{"sub/x", ""}}, {"fit", "0", "sub", "--params", "start.json"}, 1,
                 {"sub: is a directory"}},
        BadInput{"empty_data", {{"e.csv", ""}}, {"fit", "0", "e.csv", "--params", "start.json"}, 1,
                 {"e.csv: empty file"}},
        BadInput{"header_only", {{"h.csv", kHeader}}, {"fit", "0", "h.csv", "--params", "start.json"}, 1,
                 {"h.csv: no data rows"}},
        BadInput{"non_numeric", {{"n.csv", kHeader + "1,2,3\n10,2,x3\n"}},
                 {"fit", "0", "n.csv", "--params", "start.json"}, 1, {"n.csv:3:3:", "'x3' is not a number"}},
        BadInput{"too_few_columns", {{"c.csv", kHeader + "1,2,3\r\n10,2\r\n"}},
                 {"fit", "0", "c.csv", "--params", "start.json"}, 1, {"c.csv:3:3: too few columns"}},
        BadInput{"zero_frequency", {{"z.csv", "0,2,3\n"}}, {"fit", "0", "z.csv", "--params", "start.json"},
                 1, {"z.csv:1:1: frequency must be positive"}},
        BadInput{"negative_frequency", {{"z.csv", "1,2,3\n-1,2,3\n"}},
                 {"fit", "0", "z.csv", "--params", "start.json"}, 1, {"z.csv:2:1: frequency must be positive"}},
        BadInput{"infinite_frequency", {{"z.csv", "inf,2,3\n"}}, {"fit", "0", "z.csv", "--params", "start.json"},
                 1, {"z.csv:1:1: frequency is not finite"}},
        BadInput{"nan_eps", {{"z.csv", "1,nan,3\n"}}, {"fit", "0", "z.csv", "--params", "start.json"}, 1,
                 {"z.csv:1:2: eps_real is not finite"}},
        BadInput{"infinite_eps_imag", {{"z.csv", "1\t2\tinf\n"}}, {"fit", "0", "z.csv", "--params", "start.json"},
                 1, {"z.csv:1:3: eps_imag is not finite"}},
        BadInput{"negative_loss_under_log_weighting", {{"z.csv", kHeader + "1,2,3\n2,2,3\n3,2,3\n4,2,3\n5,2,3\n6,2,-3\n"}},
                 {"fit", "0", "z.csv", "--params", "start.json"}, 1,
                 {"z.csv:7: eps'' = -3", "log weighting needs positive values"}},
        BadInput{"small_negative_loss_under_log_weighting", {{"z.csv", kHeader + "1,2,3\n2,2,3\n3,2,3\n4,2,3\n5,2,3\n6,2,-2.5e-9\n"}},
                 {"fit", "0", "z.csv", "--params", "start.json"}, 1,
                 {"z.csv:7: eps'' = -2.5e-09: the log weighting needs positive values"}},
        BadInput{"fewer_points_than_varied", {{"z.csv", "1,2,3\n10,2,3\n"}},
                 {"fit", "0", "z.csv", "--params", "start.json"}, 1,
                 {"z.csv: 2 data points are fewer than the 6 varied parameters"}},
        BadInput{"one_point_for_several_varied", {{"z.csv", "1,2,3\n"}},
                 {"fit", "0", "z.csv", "--params", "start.json"}, 1,
                 {"z.csv: 1 data point is fewer than the 6 varied parameters"}},
        // the points the window leaves, said as such: the file has more
        BadInput{"fewer_points_in_the_window_than_varied",
                 {{"z.csv", kHeader + "1,2,3\n2,2,3\n3,2,3\n4,2,3\n5,2,3\n6,2,3\n7,2,3\n8,2,3\n"}},
                 {"fit", "0", "z.csv", "--params", "start.json", "--fmin", "6"}, 1,
                 {"z.csv: 3 of its 8 data points are in the fit window, fewer than the 6 varied parameters"}},
        BadInput{"malformed_json", {{"p.json", "{\n  \"R1\": 1e5,\n  \"C1\" 1e-9\n}"}},
                 {"fit", "0", "good.csv", "--params", "p.json"}, 1, {"p.json:3:11: malformed JSON", "expected ':'"}},
        BadInput{"unknown_function", {}, {"fit", "Debye", "good.csv", "--params", "start.json"}, 1,
                 {"unknown function 'Debye'", "DRC-DRC-(3HN|1UDR)"}},
        BadInput{"unknown_parameter", {{"p.json", "{\"R1\": 1e5,\n \"Rx\": 2}"}},
                 {"fit", "0", "good.csv", "--params", "p.json"}, 1, {"p.json:2:2: parameter 'Rx': unknown", "did you mean R1 or R2?"}},
        BadInput{"parameter_named_twice", {{"p.json", "{\"R1\": 1e5,\n \"r1\": 2}"}},
                 {"fit", "0", "good.csv", "--params", "p.json"}, 1,
                 {"p.json:2:2: parameter 'r1': named twice: it is R1, named already in this file"}},
        BadInput{"parameter_named_twice_in_another_spelling", {{"p.json", "{\"αdrc1\": 0.1, \"ALPHADRC1\": 0.2}"}},
                 {"fit", "0", "good.csv", "--params", "p.json"}, 1,
                 {"parameter 'ALPHADRC1': named twice: it is αdrc1 (alphadrc1), named already"}},
        BadInput{"start_outside_bounds", {{"p.json", "{\"τHN1\": {\"value\": 1e-6, \"min\": 1e-5}}"}},
                 {"fit", "0", "good.csv", "--params", "p.json"}, 1,
                 {"p.json:1:2: parameter 'τHN1': start value 1e-06 is outside its bounds"}},
        // a start the name's bounds leave out, which fit refuses: guess writes no start of it
        BadInput{"guess_from_a_start_outside_the_bounds_of_its_name", {{"p.json", "{\"tauHN1\": 0}"}},
                 {"guess", "0", "good.csv", "--params", "p.json", "--save-start", "s.json"}, 1,
                 {"p.json:1:2: parameter 'tauHN1': start value 0 is outside its bounds (0, inf)"}},
        BadInput{"not_a_plugin", {}, {"fit", "0", "good.csv", "--params", "start.json", "--plugin", NOT_A_PLUGIN},
                 1, {"not a fit-function plug-in: entry point package_name is missing"}},
        BadInput{"not_a_library", {{"lib.so", "text"}}, {"list", "--plugin", "lib.so"}, 1,
                 {"lib.so: cannot load the plug-in"}},
        BadInput{"not_a_library_before_the_command", {{"lib.so", "text"}}, {"--plugin", "lib.so", "describe", "0"}, 1,
                 {"zavo: error: lib.so: cannot load the plug-in"}},
        BadInput{"index_rejected", {}, {"fit", "7", "good.csv", "--params", "start.json"}, 1,
                 {"rejects function index 7 (status 1024); it offers functions 0 to 1"}},
        BadInput{"index_rejected_by_describe", {}, {"describe", "2"}, 1, {"rejects function index 2 (status 1024)"}},
        // bad option values: usage errors, one form, naming the option and what it accepts
        BadInput{"bad_plot_extension", {}, {"fit", "0", "good.csv", "--params", "start.json", "--plot", "p.eps"},
                 2, {"zavo: error: --plot p.eps: the plot must be a .png, .svg or .pdf file"}},
        BadInput{"bad_weighting", {}, {"fit", "0", "good.csv", "--params", "start.json", "--weight", "square"},
                 2, {"zavo: error: --weight: square not in {log,proportional,unit,modulus}"}},
        BadInput{"bad_frequency_range", {}, {"eval", "0", "--freq", "0:10:5"}, 2,
                 {"zavo: error: --freq: frequencies must be positive and finite", "START:STOP:N"}},
        BadInput{"frequency_range_of_two_fields", {}, {"eval", "0", "--freq", "1:10"}, 2,
                 {"zavo: error: --freq: three fields needed"}},
        BadInput{"frequency_count_beyond_a_long", {}, {"eval", "0", "--freq", "1:10:99999999999999999999"}, 2,
                 {"zavo: error: --freq: N must be between 1 and 10^7"}},
        BadInput{"bad_extra_columns", {}, {"eval", "0", "--freq", "1:10:5", "--with", "bogus"}, 2,
                 {"zavo: error: --with: bogus not in {sigma,modulus}"}},
        BadInput{"loss_scale_without_loss", {}, {"fit", "0", "good.csv", "--params", "start.json", "--loss-scale", "0.1"}, 2,
                 {"zavo: error: --loss-scale requires --loss"}},
        BadInput{"two_columns", {}, {"fit", "0", "good.csv", "--params", "start.json", "--columns", "1,2"}, 2,
                 {"zavo: error: --columns: At least 3 required"}},
        BadInput{"empty_column", {}, {"fit", "0", "good.csv", "--params", "start.json", "--columns", "1", "", "3"}, 2,
                 {"zavo: error: --columns: a column is a number from 1 or a header name, not empty"}},
        BadInput{"estimates_of_subnormal_frequencies",
                 {{"denf.csv", "f,e1,e2\n4.9e-324,3,1\n1e-323,3,1\n2e-323,3,1\n1e-322,3,1\n"}},
                 {"guess", "0", "denf.csv", "--save-start", "s.json"}, 1,
                 {"denf.csv: the estimates give no start value for σdc ("}},
        BadInput{"bounds_of_no_width", {{"eq.json", R"({"epsinf": {"value": 3, "min": 3, "max": 3}, "R1": 1e10})"}},
                 {"fit", "0", "good.csv", "--params", "eq.json"}, 1,
                 {"eq.json:1:2: parameter 'epsinf': min and max are both 3, which leaves nothing to vary"}},
        // with no value, beside the estimates: the box is what is wrong, not a start of 0
        BadInput{"bounds_of_no_width_beside_the_estimates", {{"eq.json", R"({"tauHN1": {"min": 1e-5, "max": 1e-5}})"}},
                 {"fit", "0", "good.csv", "--auto", "--params", "eq.json"}, 1,
                 {"eq.json:1:2: parameter 'tauHN1': min and max are both 1e-05, which leaves nothing to vary"}},
        BadInput{"column_zero", {}, {"fit", "0", "good.csv", "--params", "start.json", "--columns", "0,2,3"}, 2,
                 {"zavo: error: --columns: a column number counts from 1, not 0"}},
        BadInput{"one_column_twice", {}, {"fit", "0", "good.csv", "--params", "start.json", "--columns", "1,2,frequency_hz"}, 1,
                 {"good.csv: the columns chosen read frequency and eps'' from one column, 1"}},
        BadInput{"empty_output_name", {}, {"fit", "0", "good.csv", "--params", "start.json", "--out", ""}, 2,
                 {"zavo: error: --out: expected a file name, got an empty one"}},
        BadInput{"empty_plot_name", {}, {"fit", "0", "good.csv", "--params", "start.json", "--plot", ""}, 2,
                 {"zavo: error: --plot: expected a file name, got an empty one"}},
        BadInput{"empty_plugin_name", {}, {"fit", "0", "good.csv", "--params", "start.json", "--plugin", ""}, 2,
                 {"zavo: error: --plugin: expected a file name, got an empty one"}},
        BadInput{"empty_plugin_name_before_the_command", {}, {"--plugin", "", "list"}, 2,
                 {"zavo: error: --plugin: expected a file name, got an empty one"}},
        // an unset shell variable, and "-" taken for standard input, which no command reads
        BadInput{"empty_params_name", {}, {"eval", "0", "--freq", "1:10:3", "--params", ""}, 2,
                 {"zavo: error: --params: expected a file name, got an empty one"}},
        BadInput{"empty_data_name", {}, {"guess", "0", ""}, 2,
                 {"zavo: error: DATA: expected a file name, got an empty one"}},
        BadInput{"params_from_standard_input", {{"-", "{}"}}, {"guess", "0", "good.csv", "--params", "-"}, 2,
                 {"zavo: error: --params: standard input is not read: name a file (./- for one named -, "
                  "/dev/stdin for a pipe)"}},
        BadInput{"data_from_standard_input", {}, {"fit", "0", "good.csv", "-", "--params", "start.json"}, 2,
                 {"zavo: error: DATA: standard input is not read"}},
        BadInput{"entry_not_an_integer", {}, {"fit", "0", "good.csv", "--params", "start.json", "--entry", "1e0"}, 2,
                 {"zavo: error: --entry: expected an integer, got '1e0'"}},
        BadInput{"port_not_an_integer", {}, {"view", "0", "good.csv", "--no-browser", "--port", "0x50"}, 2,
                 {"zavo: error: --port: expected an integer, got '0x50'"}},
        BadInput{"no_jobs", {}, {"fit", "0", "good.csv", "--params", "start.json", "--jobs", "0"}, 2,
                 {"zavo: error: --jobs: expected a positive integer, got '0'"}},
        BadInput{"misspelt_command", {}, {"fitt", "0", "good.csv", "--params", "start.json"}, 2,
                 {"zavo: error: unknown command 'fitt' (the commands: list, describe, eval, fit, guess, view)"}},
        BadInput{"program_options_without_a_command", {}, {"--plugin", NOT_A_PLUGIN}, 2,
                 {"zavo: error: a command is required (the commands: list, describe, eval, fit, guess, view; "
                  "see zavo --help)"}},
        BadInput{"dashes_before_the_command", {{"-s.csv", ""}}, {"--", "guess", "0", "-s.csv"}, 2,
                 {"zavo: error: '--' goes after a command, whose options it ends (zavo fit 0 -- -a.csv; "
                  "the commands: list, describe, eval, fit, guess, view)"}},
        BadInput{"unknown_option_without_a_command", {}, {"--bogus"}, 2,
                 {"zavo: error: unknown option '--bogus' (before a command: --plugin, --help, --version;"}},
        // a command's words it has no use for, the first unknown option named, in the order given
        BadInput{"unknown_option_of_a_command", {}, {"guess", "0", "good.csv", "--param", "start.json"}, 2,
                 {"zavo: error: unknown option '--param' of guess (see zavo guess --help; a file whose name "
                  "begins with '-' goes after --)"}},
        // named before the FUNCTION it left missing, which CLI11 reports first
        BadInput{"unknown_option_without_the_function", {}, {"fit", "--version"}, 2,
                 {"zavo: error: unknown option '--version' of fit (see zavo fit --help; a file whose "
                  "name begins with '-' goes after --)"}},
        BadInput{"unknown_option_of_a_command_without_files", {}, {"eval", "--bogus", "--freq", "1:10:3"}, 2,
                 {"zavo: error: unknown option '--bogus' of eval (see zavo eval --help)"}},
        BadInput{"data_file_beginning_with_a_dash", {{"-s.csv", ""}}, {"fit", "0", "-s.csv", "--params", "start.json"}, 2,
                 {"zavo: error: unknown option '-s.csv' of fit (see zavo fit --help; a file whose name"}},
        BadInput{"argument_a_command_does_not_take", {}, {"describe", "0", "1"}, 2,
                 {"zavo: error: unexpected argument '1' of describe (see zavo describe --help)"}},
        BadInput{"unknown_option_before_a_named_command", {}, {"--bogus", "list"}, 2,
                 {"zavo: error: unknown option '--bogus' (before a command: --plugin, --help, --version;"}},
        BadInput{"data_without_function", {}, {"fit", "good.csv", "--params", "start.json"}, 2,
                 {"zavo: error: FUNCTION and DATA are required", "'good.csv' was taken for FUNCTION"}},
        BadInput{"result_file_for_the_estimates_of_auto", {{"r.json", kResultFile}},
                 {"fit", "0", "good.csv", "--auto", "--params", "r.json"}, 1,
                 {"r.json: a result file, not a parameter file of settings to keep beside the estimates"}},
        BadInput{"result_file_for_the_estimates_of_guess", {{"r.json", kResultFile}},
                 {"guess", "0", "good.csv", "--params", "r.json"}, 1, {"r.json: a result file, not a parameter file"}},
        // what the options alone rule out comes before any file is looked at
        BadInput{"start_file_without_auto_into_a_missing_directory", {},
                 {"fit", "0", "good.csv", "--params", "start.json", "--save-start", "no/s.json"}, 2,
                 {"zavo: error: --save-start needs --auto"}},
        BadInput{"no_params_without_auto_and_no_plugin", {},
                 {"fit", "0", "good.csv", "--plugin", "/nonexistent/libzavo.so"}, 2,
                 {"zavo: error: --params is required without --auto"}},
        BadInput{"entry_with_auto", {}, {"fit", "0", "good.csv", "--auto", "--entry", "1"}, 2,
                 {"zavo: error: --entry picks the start of a result file, which --auto does not take"}},
        BadInput{"output_directory_missing", {},
                 {"eval", "0", "--freq", "1:10:5", "--out", "no/such/dir/m.csv"}, 1, {"no/such/dir/m.csv"}}),
    [](const testing::TestParamInfo<BadInput> &info) { return info.param.name; });
// clang-format on

TEST_F(Cli, ReportsAFitThatDoesNotConverge) {
    write_spectrum("good.csv", 1.0);
    write_text(path("start.json"), kSampleStart);
    // One iteration is too few for this start, which forces the fit to end unconverged without
    // needing awkward data.
    Outcome r = run({"fit", "0", "good.csv", "--params", "start.json", "--max-iterations", "1",
                     "--out", "r.json"});
    // Status 3 differs from a failure because the fit still has a result: r.json must exist and be
    // marked as not converged, as the checks below read it.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("warning: the fit of good.csv did not converge"), std::string::npos)
        << r.err;
    Json result = Json::parse(read_text(path("r.json")));
    EXPECT_FALSE(result["fits"][0]["converged"].get<bool>());
}

// A fit's result with every parameter, as the result file holds it.
std::map<std::string, double> values(const Json &fit) {
    // Keeps the number of each parameter and drops the rest, such as vary and stderr, so that two
    // fits can be compared by name. Fixed parameters are included. Each entry must have a `value`,
    // since reading an absent key of a const Json is undefined.
    std::map<std::string, double> v;
    for (const auto &[name, p] : fit["parameters"].items()) v[name] = p["value"].get<double>();
    return v;
}

// The chaining is proved by rebuilding it: the second start is assembled by hand from the first
// result, fitted alone, and compared with the series' second entry. The parallel run is then
// compared with single fits that all begin from start.json.
TEST_F(Cli, FitsASeriesFromEachPreviousResultAndInParallelFromTheStart) {
    const std::vector<std::string> data = {"t1.csv", "t2.csv", "t3.csv"};
    // The scales are 1, 2 and 4, so the spectra differ and a fit matched with the wrong file would
    // show.
    for (std::size_t i = 0; i < data.size(); ++i)
        write_spectrum(data[i], std::pow(2.0, static_cast<double>(i)));
    write_text(path("start.json"), kSampleStart);

    Outcome series = run({"fit", "0", data[0], data[1], data[2], "--params", "start.json", "--out",
                          "series.json", "--plot", "series.svg", "--curve", "curve.csv"});
    ASSERT_EQ(series.status, 0) << series.err;
    EXPECT_NE(series.out.find("series summary"), std::string::npos);
    Json s = Json::parse(read_text(path("series.json")));
    ASSERT_EQ(s["fits"].size(), 3u);
    EXPECT_NE(read_text(path("series.svg")).find("<svg"), std::string::npos);
    // With several data files one --curve name becomes one file per spectrum: curve.csv and t1.csv
    // give curve-t1.csv.
    for (const char *curve : {"curve-t1.csv", "curve-t2.csv", "curve-t3.csv"})
        EXPECT_TRUE(fs::exists(path(curve))) << curve;

    // the second fit of the series is the fit of t2.csv started from the first result
    // (every parameter of the first result, fixed or varied as in start.json)
    Json continued = Json::object();
    const Json first = s["fits"][0]["parameters"];
    // Only value and vary are carried over, because the remaining members of a result entry
    // describe the finished fit rather than a start.
    for (const auto &[name, p] : first.items())
        continued[name] = {{"value", p["value"]}, {"vary", p["vary"]}};
    // The bounds are not carried over by the loop above, so those of ε∞ are put back by hand. They
    // must be the bounds the series ran with, otherwise the fit alone could take another path than
    // the series' second fit.
    continued["ε∞"]["min"] = 1;
    continued["ε∞"]["max"] = 100;
    write_text(path("continued.json"), continued.dump());
    Outcome alone = run({"fit", "0", data[1], "--params", "continued.json", "--out", "alone.json"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const Json a = Json::parse(read_text(path("alone.json")))["fits"][0];
    // EXPECT_DOUBLE_EQ allows a difference of four units in the last place, so the start values
    // have to survive the way through the JSON text practically unchanged.
    for (const auto &[name, v] : values(a)) EXPECT_DOUBLE_EQ(values(s["fits"][1])[name], v) << name;

    // --jobs: each file from the parameter file, the same as one at a time
    Outcome parallel = run({"fit", "0", data[0], data[1], data[2], "--params", "start.json",
                            "--jobs", "2", "--out", "parallel.json"});
    ASSERT_EQ(parallel.status, 0) << parallel.err;
    const Json p = Json::parse(read_text(path("parallel.json")));
    // Each file is fitted once more on its own, one.json being overwritten every time, and
    // compared with the entry at the same position in the parallel result.
    for (std::size_t i = 0; i < data.size(); ++i) {
        Outcome one = run({"fit", "0", data[i], "--params", "start.json", "--out", "one.json"});
        ASSERT_EQ(one.status, 0) << one.err;
        const Json o = Json::parse(read_text(path("one.json")))["fits"][0];
        // Two jobs may finish in any order; the entries must still follow the order of the files
        // on the command line.
        EXPECT_EQ(p["fits"][i]["data"], data[i]);
        // An equal count of evaluations shows that both fits took the same route, not merely that
        // they ended at the same minimum.
        EXPECT_EQ(p["fits"][i]["evaluations"], o["evaluations"]);
        for (const auto &[name, v] : values(o))
            EXPECT_DOUBLE_EQ(values(p["fits"][i])[name], v) << name;
    }
}

// Each --json line reaches a pipe as its fit ends, not when the buffer
// fills: here while the program waits for the next data file, a FIFO that
// is opened only once the first line has been read (60 s at most, then the
// series goes on and the line is missing).
TEST_F(Cli, WritesEachJsonLineToAPipeAsItsFitEnds) {
    write_spectrum("first.csv", 1);
    write_text(path("start.json"), kSampleStart);
    for (const std::vector<std::string> &jobs : {std::vector<std::string>{}, {"--jobs", "2"}}) {
        const std::string script =
            "rm -f second.csv && mkfifo second.csv && \"$0\" \"$@\" | "
            "{ timeout 60 head -n 1 >first_line.txt; cat first.csv >second.csv; cat >rest.txt; }";
        std::vector<std::string> args = {"-c",         script,      ZAVO_PROGRAM, "fit",
                                         "0",          "first.csv", "second.csv", "--params",
                                         "start.json", "--starts",  "1",          "--json"};
        args.insert(args.end(), jobs.begin(), jobs.end());
        const Outcome r = zavo_test::run_program("sh", dir_, args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string first = read_text(path("first_line.txt"));
        ASSERT_TRUE(!first.empty() && first.back() == '\n')
            << "no whole line before the second file was opened, " << first.size() << " bytes";
        EXPECT_EQ(Json::parse(first)["data"], "first.csv") << first.substr(0, 200);
        EXPECT_EQ(Json::parse(read_text(path("rest.txt")))["data"], "second.csv");
    }
}

TEST_F(Cli, WritesAResultFileAndAPlot) {
    write_spectrum("good.csv", 1.0);
    write_text(path("start.json"), kSampleStart);
    Outcome r = run({"fit", "0", "good.csv", "--params", "start.json", "--out", "r.json", "--plot",
                     "p.png", "--curve", "c.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("converged"), std::string::npos);
    EXPECT_NE(r.out.find("reduced χ²"), std::string::npos);
    const Json fit = Json::parse(read_text(path("r.json")))["fits"][0];
    EXPECT_EQ(fit["data"], "good.csv");
    EXPECT_TRUE(fit["converged"].get<bool>());
    EXPECT_EQ(fit["points"], 40);
    EXPECT_GT(fit["evaluations"].get<int>(), 0);
    EXPECT_GT(fit["chi2"].get<double>(), 0);
    // Zero is allowed here because a very short fit may be recorded as taking no time; the
    // evaluations and chi2 above must be greater.
    EXPECT_GE(fit["seconds"].get<double>(), 0);
    // All 24 parameters are listed, fixed ones too. A fixed one has vary false and a stderr of
    // exactly 0, as αdrc1 shows below.
    EXPECT_EQ(fit["parameters"].size(), 24u);
    EXPECT_EQ(fit["parameters"]["R1"]["vary"], true);
    EXPECT_GT(fit["parameters"]["R1"]["stderr"].get<double>(), 0);
    EXPECT_EQ(fit["parameters"]["αdrc1"]["vary"], false);
    EXPECT_EQ(fit["parameters"]["αdrc1"]["stderr"], 0);
    // The correlation covers the varied parameters alone: 6 of the 24, the same count that the
    // case fewer_points_than_varied expects in its message. The diagonal entry of R1 must be 1.
    EXPECT_EQ(fit["correlation"].size(), 6u);
    EXPECT_DOUBLE_EQ(fit["correlation"]["R1"]["R1"].get<double>(), 1.0);
    // A PNG file begins with one non-text byte followed by the letters PNG, so the comparison
    // skips the first byte.
    EXPECT_EQ(read_text(path("p.png")).substr(1, 3), "PNG");
    const std::string header =
        "frequency_hz,eps_real,eps_imag,model_eps_real,model_eps_imag,residual_real,residual_imag";
    EXPECT_EQ(read_text(path("c.csv")).substr(0, header.size()), header);

    // the same points with a byte-order mark, CRLF, tabs and no header fit the same
    std::string plain = read_text(path("good.csv")), variant = "\xEF\xBB\xBF";
    // Starting after the first line end drops the header. The rest is copied character by
    // character, so `1,2,3` and its line end become the same digits with tabs between them and
    // CRLF behind, and no number is reformatted.
    for (std::size_t i = plain.find('\n') + 1; i < plain.size(); ++i)
        variant += plain[i] == ','    ? std::string("\t")
                   : plain[i] == '\n' ? std::string("\r\n")
                                      : std::string(1, plain[i]);
    write_text(path("variant.tsv"), variant);
    Outcome v = run({"fit", "0", "variant.tsv", "--params", "start.json", "--out", "v.json"});
    ASSERT_EQ(v.status, 0) << v.err;
    // The maps are compared exactly, without a tolerance. That is possible because both files hold
    // the same digits, so any difference would come from how the separators, line ends, mark or
    // absent header were read.
    EXPECT_EQ(values(Json::parse(read_text(path("v.json")))["fits"][0]), values(fit));
}

// "-" is no input's name (above, CliBadInput); the ways its refusal names
// are taken: a spectrum through a pipe as /dev/stdin, a file named "-" as ./-.
TEST_F(Cli, ReadsAPipeAsDevStdinAndAFileNamedDashAsDotSlashDash) {
    write_spectrum("s.csv", 1);
    write_text(path("-"), kSampleStart);
    const Outcome file = run({"fit", "0", "s.csv", "--params", "./-", "--starts", "1", "--json"});
    ASSERT_EQ(file.status, 0) << file.err;
    const Outcome pipe =
        zavo_test::run_program("sh", dir_,
                               {"-c", "cat s.csv | \"$0\" \"$@\"", ZAVO_PROGRAM, "fit", "0",
                                "/dev/stdin", "--params", "./-", "--starts", "1", "--json"});
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    const Json a = Json::parse(file.out), b = Json::parse(pipe.out);
    EXPECT_EQ(b["data"], "/dev/stdin");
    EXPECT_EQ(b["data_sha256"], a["data_sha256"]);
    EXPECT_EQ(values(b), values(a));
}

// `--` ends the options wherever it stands: what follows is data files, one
// whose name begins with '-' among them, after a first data file too.
TEST_F(Cli, DoubleDashEndsTheOptionsOfASeries) {
    write_spectrum("a.csv", 1);
    write_spectrum("-b.csv", 2);
    write_text(path("start.json"), kSampleStart);
    const std::vector<std::string> options = {"--params", "start.json", "--starts", "1", "--json"};
    const std::vector<std::vector<std::string>> lines = {
        {"fit", "0", "a.csv", "OPTIONS", "--", "-b.csv"},
        {"fit", "0", "OPTIONS", "--", "a.csv", "-b.csv"},
        {"fit", "OPTIONS", "--", "0", "a.csv", "-b.csv"},
    };
    for (const auto &line : lines) {
        std::vector<std::string> args;
        for (const std::string &a : line) {
            if (a == "OPTIONS") {
                args.insert(args.end(), options.begin(), options.end());
            } else {
                args.push_back(a);
            }
        }
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << testing::PrintToString(args) << ": " << r.err;
        std::istringstream entries(r.out);
        std::vector<std::string> data;
        for (std::string entry; std::getline(entries, entry);)
            data.push_back(Json::parse(entry)["data"]);
        EXPECT_EQ(data, (std::vector<std::string>{"a.csv", "-b.csv"}))
            << testing::PrintToString(args);
    }
    // and the usage line names the positionals a user gives
    const Outcome help = run({"fit", "--help"});
    EXPECT_NE(help.out.find("Usage: zavo fit [OPTIONS] FUNCTION [DATA...]\n"), std::string::npos)
        << help.out;
}

}  // namespace
