#include "commands.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "plugin_search.h"

namespace zavo_host {

void add_plugin_option(CLI::App *command, std::string &target) {
    command
        ->add_option("--plugin", target,
                     "the plug-in library (default: " + plugin_search_description() + ")")
        ->check(output_name());
}

std::string plugin_path(const std::string &given, const CommonOptions &common) {
    if (!given.empty()) return given;
    if (!common.plugin.empty()) return common.plugin;
    return default_plugin_path();
}

const CLI::Validator &positive_integer() {
    static const CLI::Validator validator(
        [](std::string &text) -> std::string {
            char *end = nullptr;
            errno = 0;
            const long value = std::strtol(text.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "12x" leaves end on the x and
            // is refused. The INT_MAX bound matters where long is wider than int.
            if (text.empty() || *end != '\0' || errno == ERANGE || value < 1 || value > INT_MAX)
                return "expected a positive integer, got '" + text + "'";
            return "";
        },
        "POSITIVE");
    return validator;
}

const CLI::Validator &decimal_integer() {
    static const CLI::Validator validator(
        [](std::string &text) -> std::string {
            char *end = nullptr;
            (void)std::strtoll(text.c_str(), &end, 10);
            // out of range is the range's to say
            if (text.empty() || *end != '\0') return "expected an integer, got '" + text + "'";
            return "";
        },
        "");
    return validator;
}

const CLI::Validator &output_name() {
    static const CLI::Validator validator(
        [](std::string &text) -> std::string {
            return text.empty() ? "expected a file name, got an empty one" : "";
        },
        "FILE");
    return validator;
}

const CLI::Validator &input_name() {
    static const CLI::Validator validator(
        [](std::string &text) -> std::string {
            if (text.empty()) return "expected a file name, got an empty one";
            if (text == "-")
                return "standard input is not read: name a file (./- for one named -, "
                       "/dev/stdin for a pipe)";
            return "";
        },
        "FILE");
    return validator;
}

CLI::Validator positive_finite(const std::string &what, const std::string &name) {
    return CLI::Validator(
        [what](std::string &text) -> std::string {
            char *end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // Written as !(value > 0) so that nan, which compares false, is refused too; isfinite
            // turns away inf and overflowing text such as 1e999.
            if (text.empty() || *end != '\0' || !(value > 0) || !std::isfinite(value))
                return "expected a positive " + what + ", got '" + text + "'";
            return "";
        },
        name);
}

}  // namespace zavo_host
