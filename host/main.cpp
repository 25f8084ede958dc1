// zavo: the reference host.  Lists, describes and evaluates the functions of
// a fit-function plug-in and fits measured dielectric spectra with them.
#include <CLI/CLI.hpp>

#include <iostream>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "interrupt.h"

using namespace zavo_host;

int main(int argc, char **argv) {
    CLI::App app{
        "Reference host of fit-function plug-ins for dielectric spectroscopy:\n"
        "describe, evaluate and fit spectra through the plug-in interface.",
        "zavo"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "zavo " ZAVO_VERSION);
    CommonOptions common;
    common.command_line.assign(argv, argv + argc);
    app.add_option("--plugin", common.plugin,
                   "the plug-in library, for every command (default: see a command's --help)");
    const std::vector<Command> commands = {
        add_list_command(app, common),  add_describe_command(app, common),
        add_eval_command(app, common),  add_fit_command(app, common),
        add_guess_command(app, common), add_view_command(app, common)};

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // a misspelt command or option is left over, which says more than
        // that no command was given
        const std::vector<std::string> left = app.remaining();
        if (app.get_subcommands().empty() && !left.empty()) {
            std::string names;
            for (const Command &command : commands)
                names += (names.empty() ? "" : ", ") + command.app->get_name();
            if (left.front().rfind('-', 0) == 0)
                std::cerr << "zavo: error: unknown option '" << left.front()
                          << "' (before a command: --plugin, --help, --version; the commands: "
                          << names << ")\n";
            else
                std::cerr << "zavo: error: unknown command '" << left.front()
                          << "' (the commands: " << names << ")\n";
            return kExitUsage;
        }
        std::cerr << "zavo: error: " << e.what() << "\n";
        return kExitUsage;
    }

    // the one error path: every failure ends here, as one line on stderr
    try {
        install_interrupt_handlers();
        for (const Command &command : commands)
            if (*command.app) return command.run();
    } catch (const UsageError &e) {
        std::cerr << "zavo: error: " << e.what() << "\n";
        return kExitUsage;
    } catch (const std::exception &e) {
        std::cerr << "zavo: error: " << e.what() << "\n";
        return kExitError;
    }
    return kExitUsage;
}
