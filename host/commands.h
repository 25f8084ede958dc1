// The subcommands of the `zavo` program.  Each returns the exit status and
// throws HostError for bad input or a failing system.
#pragma once

#include <string>
#include <vector>

namespace zavo_host {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotConverged = 3;

int run_list(const std::string &plugin);

int run_describe(const std::string &plugin, const std::string &function);

struct EvalOptions {
    std::string plugin;
    std::string function;
    std::string params;  // empty: every parameter at its default
    std::string freq;    // START:STOP:N
    std::string out;     // empty: stdout
    std::vector<std::string> with;  // "sigma", "modulus"
};
int run_eval(const EvalOptions &options);

struct FitCommandOptions {
    std::string plugin;
    std::string function;
    std::vector<std::string> data;
    std::string params;
    std::string out;
    std::string curve;
    std::string plot;
    std::string view = "eps";
    std::string weight = "log";
    int jobs = 0;  // 0: fit the files as a series, each from the previous result
    std::vector<std::string> columns;
    bool sigma_si = false;
    int max_iterations = 200;
};
int run_fit(const FitCommandOptions &options);

}  // namespace zavo_host
