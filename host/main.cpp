// zavo: the reference host.  Lists, describes and evaluates the functions of
// a fit-function plug-in and fits measured dielectric spectra with them.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "command_line_errors.h"
#include "commands.h"
#include "errors.h"
#include "interrupt.h"
#include "standard_descriptors.h"
#include "standard_output.h"

using namespace zavo_host;

namespace {

// A command's exit status, once what it wrote to standard output is out: a
// write that failed (a full disk, /dev/full) is an error, never a success.
int with_output_written(int status) {
    if (standard_output_written() || (status != kExitOk && status != kExitNotConverged))
        return status;
    std::cerr << "zavo: error: cannot write to standard output\n";
    return kExitError;
}

}  // namespace

int main(int argc, char **argv) {
    open_standard_descriptors();
    CLI::App app{
        "Reference host of fit-function plug-ins for dielectric spectroscopy:\n"
        "describe, evaluate and fit spectra through the plug-in interface.",
        "zavo"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "zavo " ZAVO_VERSION);
    CommonOptions common;
    common.command_line.assign(argv, argv + argc);
    app.add_option("--plugin", common.plugin,
                   "the plug-in library, for every command (default: see a command's --help)")
        ->check(output_name());
    // a command named first is the only one a command line can hold, so it
    // alone is built (the options of all six take 0.2 ms, a part of a short
    // fit's process); anything else (--help, --plugin before the command,
    // a misspelt command) gets all six
    using AddCommand = Command (*)(CLI::App &, const CommonOptions &);
    const std::pair<const char *, AddCommand> every[] = {
        {"list", add_list_command}, {"describe", add_describe_command}, {"eval", add_eval_command},
        {"fit", add_fit_command},   {"guess", add_guess_command},       {"view", add_view_command}};
    const std::string first = argc > 1 ? argv[1] : "";
    const bool named = std::any_of(std::begin(every), std::end(every),
                                   [&](const auto &c) { return first == c.first; });
    std::vector<Command> commands;
    for (const auto &[name, add] : every)
        if (!named || first == name) commands.push_back(add(app, common));
    // the help's word is the messages' and the README's: a command
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    for (const Command &command : commands) command.app->group("Commands");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return with_output_written(app.exit(e));
    } catch (const CLI::CallForAllHelp &e) {
        return with_output_written(app.exit(e));
    } catch (const CLI::CallForVersion &e) {
        return with_output_written(app.exit(e));
    } catch (const CLI::ParseError &e) {
        const std::string left = left_over(e, app, commands);
        std::cerr << "zavo: error: " << (left.empty() ? e.what() : left) << "\n";
        return kExitUsage;
    }

    // the one error path: every failure ends here, as one line on stderr
    try {
        install_interrupt_handlers();
        for (const Command &command : commands)
            if (*command.app) return with_output_written(command.run());
    } catch (const UsageError &e) {
        std::cerr << "zavo: error: " << e.what() << "\n";
        return kExitUsage;
    } catch (const std::bad_alloc &) {
        // its what() is the name of its type
        std::cerr << "zavo: error: out of memory\n";
        return kExitError;
    } catch (const std::exception &e) {
        std::cerr << "zavo: error: " << e.what() << "\n";
        return kExitError;
    }
    return kExitUsage;
}
