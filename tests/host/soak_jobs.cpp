// A soak of the `zavo` program: 200 synthetic spectra fitted with --jobs
// equal to the cores this process may run on, then each on its own, in its
// own process.  The results must be the same as printed (everything but the
// time taken), and every run must exit cleanly: that includes, in the
// sanitizer builds, LeakSanitizer's check at the exit of each process or
// ThreadSanitizer's reports.  The spectra and results stay in the test's
// build directory when it fails.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "csv_writer.h"
#include "parameters.h"
#include "plugin.h"
#include "program.h"
#include "synthetic.h"

namespace zavo_host {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using zavo_test::Outcome;
using zavo_test::read_text;
using zavo_test::run_program;
using zavo_test::write_text;

constexpr int kSpectra = 200;
constexpr int kPoints = 40;

// Function 0 with its first DRC element and one relaxation; six varied.
const char *const kStart = R"({
  "R1": 1.5e10, "C1": 7e-10, "alphadrc1": {"value": 0.1, "vary": false},
  "alphaHN1": {"value": 0.2, "vary": false},
  "sigmadc": 1.3e-8, "epsinf": {"value": 3.5, "min": 1, "max": 100}, "Deltaeps1": 4, "tauHN1": 1.5e-6
})";

// The cores this process may use, as nproc counts them.
int cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

// Spectrum k as a data file: electrode resistance, conductivity, relaxation strength and
// time drawn around the start (seeded), 0.5 % noise.
std::string soak_spectrum(const Plugin &plugin, const FunctionInfo &function, int k) {
    std::mt19937 rng(1000u + static_cast<unsigned>(k));
    std::uniform_real_distribution<double> decades(-1.0, 1.0);
    std::vector<double> truth;
    for (const ParameterInfo &p : function.parameters) truth.push_back(p.default_value);
    auto set = [&](const char *name, double value) {
        truth[static_cast<std::size_t>(find_parameter(function, name)->position)] = value;
    };
    set("R1", 1e10 * std::pow(10.0, 0.5 * decades(rng)));
    set("C1", 1e-9);
    set("alphadrc1", 0.1);
    set("alphaHN1", 0.2);
    set("sigmadc", 1e-8 * std::pow(10.0, decades(rng)));
    set("epsinf", 3.0);
    set("Deltaeps1", 5.0 * std::pow(10.0, 0.3 * decades(rng)));
    set("tauHN1", 1e-6 * std::pow(10.0, decades(rng)));
    std::ostringstream csv;
    write_spectrum_csv(csv, synthetic_spectrum(plugin, function, truth, kPoints, 0.005,
                                               7u + static_cast<unsigned>(k)));
    return csv.str();
}

// A fit's entry as the result file prints it, without the time it took and
// the command line that ran it.
std::string printed(Json fit) {
    fit.erase("seconds");
    fit.erase("command_line");
    return fit.dump(2);
}

TEST(Soak, ParallelFitsOfManySpectraEqualFitsOneByOne) {
    const fs::path dir = ZAVO_SOAK_DIR;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Plugin plugin(ZAVO_PLUGIN_PATH);
    const FunctionInfo function = plugin.describe(0);
    std::vector<std::string> data;
    for (int k = 0; k < kSpectra; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "s%03d.csv", k);
        data.push_back(name);
        write_text(dir / name, soak_spectrum(plugin, function, k));
    }
    write_text(dir / "start.json", kStart);

    const int jobs = cores();
    std::vector<std::string> args = {"fit", "0"};
    args.insert(args.end(), data.begin(), data.end());
    args.insert(args.end(), {"--params", "start.json", "--jobs", std::to_string(jobs), "--out",
                             "parallel.json"});
    const Outcome parallel = run_program(ZAVO_PROGRAM, dir, args);
    ASSERT_EQ(parallel.status, 0) << "--jobs " << jobs << ": " << parallel.err;
    const Json fits = Json::parse(read_text(dir / "parallel.json"))["fits"];
    ASSERT_EQ(fits.size(), data.size());

    for (std::size_t k = 0; k < data.size(); ++k) {
        const Outcome one =
            run_program(ZAVO_PROGRAM, dir,
                        {"fit", "0", data[k], "--params", "start.json", "--out", "one.json"});
        ASSERT_EQ(one.status, 0) << data[k] << ": " << one.err;
        const Json alone = Json::parse(read_text(dir / "one.json"))["fits"][0];
        ASSERT_EQ(fits[k]["data"], data[k]);
        EXPECT_TRUE(alone["converged"].get<bool>()) << data[k];
        EXPECT_EQ(printed(fits[k]), printed(alone)) << data[k] << " with --jobs " << jobs;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zavo_host
