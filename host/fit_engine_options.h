// The options of the fit engine on a command line (--weight,
// --max-iterations, --starts, --threads, --differences, --loss,
// --loss-scale), for a command that fits as `zavo fit` does.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "fit.h"

namespace zavo_host {

struct FitEngineArguments {
    std::string weight = "log";
    int max_iterations = 200;
    int starts = 0;  // 0: the engine's default for the number of varied parameters
    int threads = 0;
    std::string differences = "forward";
    std::string loss = "none";
    double loss_scale = 1;
};

// Declares the options on `command`, each validated by CLI11.
void add_fit_engine_options(CLI::App *command, FitEngineArguments &arguments);

// The engine's options the arguments name (valid once CLI11 has checked them).
FitOptions fit_options_of(const FitEngineArguments &arguments);

}  // namespace zavo_host
