// The program with plug-ins of other packages (odd_plugin.c, one library for
// each oddity): what a descriptor or an evaluation reports that the program
// cannot use is refused with a message naming the library, and nothing is
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program.h"

namespace {

namespace fs = std::filesystem;

using zavo_test::Outcome;
using zavo_test::write_text;

// The library of the odd plug-in `oddity` ("plain": the usable one).
std::string odd_plugin(const std::string &oddity) {
    return ODD_PLUGIN_PREFIX + oddity + ODD_PLUGIN_SUFFIX;
}

class CliPlugins : public zavo_test::ProgramTest {
   protected:
    CliPlugins() : ProgramTest("cli-plugins") {}

    // The plain plug-in's model at a = 1.2, b = 2.5, as data.
    void write_data() const {
        write_text(path("truth.json"), R"({"a": 1.2, "b": 2.5})");
        const Outcome r = run({"eval", "0", "--plugin", odd_plugin("plain"), "--params",
                               "truth.json", "--freq", "1e-2:1e4:30", "--out", "data.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // A fit of the data from a = 1, b = 2 through the plug-in `oddity`.
    Outcome fit_through(const std::string &oddity, const std::vector<std::string> &more) const {
        write_data();
        write_text(path("start.json"), R"({"a": 1, "b": 2})");
        std::vector<std::string> args = {
            "fit", "0", "data.csv", "--plugin", odd_plugin(oddity), "--params", "start.json"};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
};

TEST_F(CliPlugins, FitsThroughAPlainPluginOfAnotherPackage) {
    const Outcome r = fit_through("plain", {"--weight", "unit"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("step, converged"), std::string::npos) << r.out;
}

// describe shows each default in full, as a parameter file that does not
// name the parameter gets it (it showed %g's six digits: 0.123457, 8.85419e-14)
TEST_F(CliPlugins, DescribesTheDefaultsInFull) {
    const Outcome r = run({"describe", "0", "--plugin", odd_plugin("long_defaults")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  0  a     a         1  0.123456789      offset\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  1  b     b         1  8.854187817e-14  step\n"), std::string::npos)
        << r.out;
}

struct Refusal {
    std::string name;
    std::string oddity;
    std::vector<std::string> args;  // --plugin and the library are added
    std::string message;            // after "zavo: error: LIBRARY: "
};

void PrintTo(const Refusal &c, std::ostream *os) { *os << c.name; }

class CliPluginRefusal : public CliPlugins, public testing::WithParamInterface<Refusal> {};

TEST_P(CliPluginRefusal, NamesTheLibraryAndWritesNothing) {
    const Refusal &c = GetParam();
    write_data();
    write_text(path("start.json"), R"({"b": 2})");
    const std::string plugin = odd_plugin(c.oddity);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--plugin", plugin});
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "zavo: error: " + plugin + ": " + c.message + "\n");
    for (const char *output : {"out.csv", "out.json"}) EXPECT_FALSE(fs::exists(path(output)));
}

const std::vector<std::string> kDescribe = {"describe", "0"};
const std::vector<std::string> kFit = {"fit",        "0",     "data.csv", "--params",
                                       "start.json", "--out", "out.json"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Descriptors, CliPluginRefusal,
    testing::Values(
        Refusal{"negative_function_count", "negative_function_count", {"list"},
                "the plug-in reports -5 functions"},
        Refusal{"negative_parameter_count", "negative_parameter_count", kDescribe,
                "function 0 reports -3 parameters"},
        Refusal{"no_parameter_names", "no_names", kDescribe,
                "function 0 reports 2 parameters but no parameter_names"},
        Refusal{"no_parameter_defaults", "no_defaults", {"eval", "0", "--freq", "1:10:2", "--out", "out.csv"},
                "function 0 reports 2 parameters but no parameter_defaults"},
        Refusal{"one_name_twice", "shared_name", kFit,
                "function 0 has parameters 0 (a) and 1 (a) that a parameter file names alike: a"},
        Refusal{"a_name_that_is_another_s_ascii_spelling", "ascii_collision", kFit,
                "function 0 has parameters 0 (Δε) and 1 (Deltaeps) that a parameter file names alike: Deltaeps"},
        Refusal{"parameter_name_not_utf8", "not_utf8", {"guess", "0", "data.csv"},
                "function 0 has a parameter 0 whose name is not UTF-8: \\xFF\\xFE"},
        Refusal{"function_name_not_utf8", "function_name_not_utf8", {"list"},
                "function 0 has a name that is not UTF-8: step \\xC3"},
        Refusal{"an_output_unwritten", "unwritten", {"eval", "0", "--freq", "1:10:2", "--out", "out.csv"},
                "the evaluation of function 0 left eps'' at 10 Hz unwritten"}),
    [](const testing::TestParamInfo<Refusal> &info) { return info.param.name; });
// clang-format on

TEST_F(CliPlugins, AFitSaysWhichOutputThePluginLeftUnwritten) {
    const Outcome r = fit_through("unwritten", {"--out", "out.json"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err,
              "zavo: error: data.csv: cannot fit from these start values: the plug-in left eps'' "
              "at 10000 Hz (line 31) unwritten\n");
    EXPECT_FALSE(fs::exists(path("out.json")));
}

}  // namespace
