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

// What a command line CLI11 refused (`error`) has left over, as the user
// wrote it: a misspelt command, or an option the program or the command
// does not know, or a word the command has no use for, or no command at
// all; empty where that is not the fault (CLI11's message then says what
// is).  CLI11 keeps a command's words in order but lists them last first,
// and an option's value is left over only because the option before it was
// unknown: the first option is named.
std::string left_over(const CLI::ParseError &error, const CLI::App &app,
                      const std::vector<Command> &commands) {
    // words left over are the fault only where CLI11 says so, or where no
    // command was found among them; an unknown option also before the
    // positional it left missing (zavo fit --version: not 'FUNCTION is
    // required', which CLI11 checks first)
    const bool extras = dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr;
    const bool missing = dynamic_cast<const CLI::RequiredError *>(&error) != nullptr;
    const std::vector<CLI::App *> given = app.get_subcommands();
    const std::vector<std::string> extra = given.empty() || !(extras || missing)
                                               ? std::vector<std::string>()
                                               : given.front()->remaining();
    const auto is_option = [](const std::string &a) { return a.size() > 1 && a.front() == '-'; };
    if (!extra.empty()) {
        const CLI::App &command = *given.front();
        const std::string see = " (see zavo " + command.get_name() + " --help";
        const auto option = std::find_if(extra.begin(), extra.end(), is_option);
        if (option == extra.end() && !extras) return "";
        if (option == extra.end())
            return "unexpected argument '" + extra.front() + "' of " + command.get_name() + see +
                   ")";
        // a data file's name may begin with the dash
        const bool reads_files = command.get_option_no_throw("DATA") != nullptr;
        return "unknown option '" + *option + "' of " + command.get_name() + see +
               (reads_files ? "; a file whose name begins with '-' goes after --)" : ")");
    }
    const std::vector<std::string> left = app.remaining();
    std::string names;
    for (const Command &command : commands)
        names += (names.empty() ? "" : ", ") + command.app->get_name();
    // nothing at all, or the program's options alone
    if (given.empty() && left.empty() &&
        dynamic_cast<const CLI::RequiredError *>(&error) != nullptr)
        return "a command is required (the commands: " + names + "; see zavo --help)";
    if (left.empty() || (!given.empty() && (!extras || !is_option(left.front())))) return "";
    // -- ends a command's options, and the program's own come before it
    if (left.front() == "--")
        return "'--' goes after a command, whose options it ends (zavo fit 0 -- -a.csv; the "
               "commands: " +
               names + ")";
    if (is_option(left.front()))
        return "unknown option '" + left.front() +
               "' (before a command: --plugin, --help, --version; the commands: " + names + ")";
    return "unknown command '" + left.front() + "' (the commands: " + names + ")";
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
