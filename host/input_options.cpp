#include "input_options.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "commands.h"
#include "errors.h"

namespace zavo_host {
namespace {

// The usage line without the hidden positional below, which CLI11 lists as
// "[]".
class UsageOfShownPositionals : public CLI::Formatter {
   public:
    std::string make_usage(const CLI::App *app, std::string name) const override {
        std::string usage = CLI::Formatter::make_usage(app, std::move(name));
        const std::string hidden = " []";
        const std::size_t at = usage.find(hidden);
        if (at != std::string::npos) usage.erase(at, hidden.size());
        return usage;
    }
};

}  // namespace

void add_input_options(CLI::App *command, InputArguments &arguments, DataFiles files,
                       const std::string &params_help) {
    add_plugin_option(command, arguments.plugin);
    command->add_option("FUNCTION", arguments.function, "index or name")->required();
    const std::string format =
        " (delimited text: frequency, eps', eps'' by their header names or in this order)";
    if (files == DataFiles::several) {
        command->add_option("DATA", arguments.data, "data files" + format)->check(input_name());
        // CLI11 hands a `--` back to the program once every positional of the
        // command has had its least number of values, and the program reads
        // what follows as its own (`zavo fit 0 a.csv -- -b.csv`: '-b.csv' not
        // expected); a positional that still wants one, and never gets it
        // (DATA before it takes every word), keeps the `--` with the command
        command
            ->add_option_function<std::string>(
                "DATA_AFTER_DASHES", [](const std::string &) {}, "")
            ->group("");
        command->formatter(std::make_shared<UsageOfShownPositionals>());
    } else {
        // a single value, so that a second file is an unexpected argument
        command
            ->add_option_function<std::string>(
                "DATA", [&arguments](const std::string &file) { arguments.data = {file}; },
                "data file" + format)
            ->required()
            ->check(input_name());
    }
    command->add_option("--params", arguments.params, params_help)->check(input_name());
}

void add_data_format_options(CLI::App *command, InputArguments &arguments) {
    command
        ->add_option("--columns", arguments.columns,
                     "the columns of frequency, eps', eps'' (numbers from 1 or header names)")
        ->delimiter(',')
        ->expected(3)
        // an empty field would leave the choice to the header without a word
        ->check(CLI::Validator(
            [](const std::string &column) {
                if (column.empty()) return std::string(kEmptyColumn);
                // numbers count from 1, as the help and the messages do
                if (column.find_first_not_of('0') == std::string::npos)
                    return std::string("a column number counts from 1, not 0");
                return std::string();
            },
            "COLUMN"));
    command->add_flag("--sigma-si", arguments.sigma_si,
                      "the third column is the real conductivity in S/m, converted to eps''");
}

// A command line with only `a.csv` puts that name in `function` and leaves `data` empty, so the
// message quotes it to show how it was understood.
void require_function_and_data(const InputArguments &arguments) {
    if (!arguments.data.empty()) return;
    throw UsageError(arguments.function.empty()
                         ? "FUNCTION is required"
                         : "FUNCTION and DATA are required: FUNCTION is a function's index "
                           "or name (see zavo list), DATA one or more data files; '" +
                               arguments.function + "' was taken for FUNCTION");
}

DataOptions data_options_of(const InputArguments &arguments) {
    DataOptions options;
    options.sigma_si = arguments.sigma_si;
    // Without --columns the defaults of DataOptions stand; otherwise expected(3) has ensured three
    // values to copy.
    if (!arguments.columns.empty())
        std::copy(arguments.columns.begin(), arguments.columns.end(), options.columns.begin());
    return options;
}

}  // namespace zavo_host
