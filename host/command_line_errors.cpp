#include "command_line_errors.h"

#include <algorithm>

namespace zavo_host {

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

}  // namespace zavo_host
