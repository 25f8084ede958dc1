// What the user is told of a command line CLI11 refused: the word at fault
// named as the user wrote it.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "commands.h"

namespace zavo_host {

// What a command line CLI11 refused (`error`) has left over, as the user
// wrote it: a misspelt command, or an option the program or the command
// does not know, or a word the command has no use for, or no command at
// all; empty where that is not the fault (CLI11's message then says what
// is).  CLI11 keeps a command's words in order but lists them last first,
// and an option's value is left over only because the option before it was
// unknown: the first option is named.
std::string left_over(const CLI::ParseError &error, const CLI::App &app,
                      const std::vector<Command> &commands);

}  // namespace zavo_host
