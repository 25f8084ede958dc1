// The command-line inputs the fitting commands share: the function, the
// data files, the plug-in, the parameter file and how the data's columns
// are read.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "data_file.h"

namespace zavo_host {

struct InputArguments {
    std::string plugin;                // --plugin; empty: the program's, else the default
    std::string function;              // FUNCTION: an index or a name
    std::vector<std::string> data;     // DATA: the data files
    std::string params;                // --params
    std::vector<std::string> columns;  // --columns: none, or three
    bool sigma_si = false;             // --sigma-si
};

// How many data files a command takes.
enum class DataFiles { one, several };

// Declares --plugin, FUNCTION, DATA and --params (described by
// `params_help`) on `command`.  DATA of several files is declared optional,
// for require_function_and_data to tell what is missing.
void add_input_options(CLI::App *command, InputArguments &arguments, DataFiles files,
                       const std::string &params_help);

// Declares --columns and --sigma-si on `command`.
void add_data_format_options(CLI::App *command, InputArguments &arguments);

// Throws UsageError unless FUNCTION and DATA were given: CLI11 takes a
// lone data file for FUNCTION and would then ask for DATA.
void require_function_and_data(const InputArguments &arguments);

// How the data files are read, as --columns and --sigma-si say.
DataOptions data_options_of(const InputArguments &arguments);

}  // namespace zavo_host
