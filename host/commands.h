// The subcommands of the `zavo` program.  Each command's file declares its
// options on the program's CLI11 app and returns the function that runs it
// once the command line has been parsed; that function returns the exit
// status and throws HostError for bad input or a failing system.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace zavo_host {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotConverged = 3;

// What the program's own options (given before the command) set.
struct CommonOptions {
    std::string plugin;                     // --plugin; empty: the default plug-in
    std::vector<std::string> command_line;  // the program's arguments, argv[0] first
};

struct Command {
    CLI::App *app = nullptr;  // the subcommand, to tell whether it was given
    std::function<int()> run;
};

Command add_list_command(CLI::App &app, const CommonOptions &common);
Command add_describe_command(CLI::App &app, const CommonOptions &common);
Command add_eval_command(CLI::App &app, const CommonOptions &common);
Command add_fit_command(CLI::App &app, const CommonOptions &common);
Command add_guess_command(CLI::App &app, const CommonOptions &common);
Command add_view_command(CLI::App &app, const CommonOptions &common);

// Declares --plugin on `command`, which may also be given before it.
void add_plugin_option(CLI::App *command, std::string &target);

// The plug-in to load: the command's --plugin, else the program's, else the
// default search (plugin_search.h).
std::string plugin_path(const std::string &given, const CommonOptions &common);

// A positive integer, with a short message (CLI::PositiveNumber's range
// bound is some 300 digits long).
const CLI::Validator &positive_integer();

// An integer in decimal digits, checked before a CLI::Range, which says of
// any other text that it is out of range ('Value 1e0 not in range 0 to
// 1000000000') and reads 0x10 as 16; a number out of range is the range's
// to refuse.
const CLI::Validator &decimal_integer();

// The name of a file to write or of the plug-in to load: not empty (an unset
// shell variable would otherwise leave the output unwritten, or load the
// default plug-in, with no word of it).
const CLI::Validator &output_name();

// The name of a file to read (a data or parameter file): not empty, for the
// same reason, and not "-": standard input is not read, and a file of that
// name taken in its place would be a surprise.
const CLI::Validator &input_name();

// A finite number above 0, shown in the help as `name`; the message of any
// other text says it expected "a positive `what`".
CLI::Validator positive_finite(const std::string &what, const std::string &name);

}  // namespace zavo_host
