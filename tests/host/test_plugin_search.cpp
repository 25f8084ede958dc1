// Where `zavo` finds its plug-in without --plugin: ZAVO_PLUGIN, then the
// installed library directory relative to the program, then the build tree
// beside it, then the loader's search path by soname.  Each case lays out a
// prefix of its own with a copy of the program in bin/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program.h"

namespace {

namespace fs = std::filesystem;
using zavo_test::Outcome;

enum class Layout {
    installed,     // bin/zavo and the plug-in at bin/ZAVO_PLUGIN_INSTALLED
    program_only,  // bin/zavo alone
};

// What a step of the search finds.
enum class Found { nothing, plugin, impostor };

struct SearchCase {
    const char *name;
    Layout layout;
    bool env_impostor;   // ZAVO_PLUGIN names a library that is not a plug-in
    bool option_plugin;  // --plugin names the built plug-in
    Found loader;        // what LD_LIBRARY_PATH offers under the soname
    int status;
    const char *expected;  // in stdout on success, in stderr on failure
};

void PrintTo(const SearchCase &c, std::ostream *out) { *out << c.name; }

class PluginSearch : public zavo_test::ProgramTest, public testing::WithParamInterface<SearchCase> {
   protected:
    PluginSearch() : ProgramTest("search") {}
};

TEST_P(PluginSearch, LoadsTheFirstFound) {
    const SearchCase &c = GetParam();
    const fs::path bin = dir_ / "prefix" / "bin";
    fs::create_directories(bin);
    fs::copy_file(ZAVO_PROGRAM, bin / "zavo");
    if (c.layout == Layout::installed) {
        const fs::path lib = bin / ZAVO_PLUGIN_INSTALLED;
        fs::create_directories(lib.parent_path());
        fs::copy_file(ZAVO_PLUGIN_PATH, lib);
    }
    std::vector<std::string> args = {"-u", "ZAVO_PLUGIN", "-u", "LD_LIBRARY_PATH"};
    if (c.env_impostor) args.push_back(std::string("ZAVO_PLUGIN=") + NOT_A_PLUGIN);
    if (c.loader != Found::nothing) {
        const fs::path soname = fs::path(ZAVO_PLUGIN_PATH).filename();
        fs::create_directories(dir_ / "loader");
        fs::copy_file(c.loader == Found::plugin ? ZAVO_PLUGIN_PATH : NOT_A_PLUGIN,
                      dir_ / "loader" / soname);
        args.push_back("LD_LIBRARY_PATH=" + (dir_ / "loader").string());
    }
    args.push_back((bin / "zavo").string());
    args.push_back("list");
    if (c.option_plugin) args.insert(args.end(), {"--plugin", ZAVO_PLUGIN_PATH});
    const Outcome r = zavo_test::run_program("env", dir_, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.expected), std::string::npos)
        << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Order, PluginSearch,
    testing::Values(SearchCase{"installed_tree", Layout::installed, false, false, Found::nothing, 0,
                               "package zavo"},
                    SearchCase{"environment_before_installed", Layout::installed, true, false,
                               Found::nothing, 1, "not a fit-function plug-in"},
                    SearchCase{"option_before_environment", Layout::installed, true, true,
                               Found::nothing, 0, "package zavo"},
                    SearchCase{"installed_before_loader_path", Layout::installed, false, false,
                               Found::impostor, 0, "package zavo"},
                    SearchCase{"loader_path_by_soname", Layout::program_only, false, false,
                               Found::plugin, 0, "package zavo"},
                    SearchCase{"loader_path_impostor", Layout::program_only, false, false,
                               Found::impostor, 1, "not a fit-function plug-in"},
                    SearchCase{"nothing_found", Layout::program_only, false, false, Found::nothing,
                               1, "no plug-in found"}),
    [](const testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

}  // namespace
