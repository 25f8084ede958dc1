// Where `zavo` finds its modules (the plot's, the view server's): where they
// are installed relative to the program, else beside it.  A command whose
// module is in neither place fails, naming the module and each path tried,
// before it has done any work.  Each case runs a copy of the program in a
// prefix of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program.h"

namespace {

namespace fs = std::filesystem;
using zavo_test::Outcome;

enum class Placed { nowhere, installed, beside };

struct ModuleCase {
    const char *name;
    Placed plot;  // where the plot's module is put
    int status;
};

void PrintTo(const ModuleCase &c, std::ostream *out) { *out << c.name; }

class Modules : public zavo_test::ProgramTest {
   protected:
    Modules() : ProgramTest("modules") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        bin_ = dir_ / "prefix" / "bin";
        write_sample("data.csv", 1, "1e-2:1e6:40");
        zavo_test::write_text(path("start.json"), zavo_test::kSampleStart);
        fs::create_directories(bin_);
        fs::copy_file(ZAVO_PROGRAM, bin_ / "zavo");
    }

    // The copied program, with the built plug-in.
    Outcome run_copy(std::vector<std::string> args) const {
        args.insert(args.begin() + 1, {"--plugin", ZAVO_PLUGIN_PATH});
        return zavo_test::run_program((bin_ / "zavo").string(), dir_, args);
    }

    fs::path bin_;
};

class PlotModule : public Modules, public testing::WithParamInterface<ModuleCase> {};

TEST_P(PlotModule, FoundWhereInstalledOrBesideElseNamed) {
    const ModuleCase &c = GetParam();
    const fs::path installed = (bin_ / ZAVO_MODULE_INSTALLED / "plot.so").lexically_normal();
    if (c.plot != Placed::nowhere) {
        const fs::path to = c.plot == Placed::installed ? installed : bin_ / "plot.so";
        fs::create_directories(to.parent_path());
        fs::copy_file(ZAVO_PLOT_MODULE, to);
    }
    const Outcome r = run_copy({"fit", "0", "data.csv", "--params", "start.json", "--quiet",
                                "--out", "r.json", "--plot", "p.png"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(fs::exists(path("p.png")), c.status == 0);
    if (c.status != 0) {
        EXPECT_EQ(r.err.rfind("zavo: error: cannot load the program's module plot.so: ", 0), 0)
            << r.err;
        EXPECT_NE(r.err.find(installed.string() + ": cannot open shared object file"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find((bin_ / "plot.so").string() + ": cannot open shared object file"),
                  std::string::npos)
            << r.err;
        // refused before the fit
        EXPECT_FALSE(fs::exists(path("r.json")));
    }
}

INSTANTIATE_TEST_SUITE_P(Search, PlotModule,
                         testing::Values(ModuleCase{"installed", Placed::installed, 0},
                                         ModuleCase{"beside", Placed::beside, 0},
                                         ModuleCase{"nowhere", Placed::nowhere, 1}),
                         [](const testing::TestParamInfo<ModuleCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Modules, ViewWithoutItsModuleServesNothing) {
    const Outcome r = run_copy({"view", "0", "data.csv", "--params", "start.json", "--no-browser"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zavo: error: cannot load the program's module view.so: ", 0), 0)
        << r.err;
    EXPECT_EQ(r.out, "");  // no URL
}

}  // namespace
