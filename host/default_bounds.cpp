/*
 * Gives a parameter its initial bounds by the first match in a chain of name tests.
 */
#include "default_bounds.h"

#include <limits>
#include <string>

namespace zavo_host {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

Bounds default_bounds(const ParameterInfo &parameter) {
    const std::string &a = parameter.ascii;
    if (starts_with(a, "alpha")) return {0, 1, false, true};
    if (starts_with(a, "beta")) return {0, 1, true, false};
    // Compared whole: as a prefix, "s" would also catch the sigma names and cap them at 1.
    if (a == "s") return {0, 1, true, true};
    if (a == "epsinf") return {1, kInf};
    if (starts_with(a, "R") || starts_with(a, "C") || starts_with(a, "tau") ||
        starts_with(a, "sigma") || starts_with(a, "nu") || starts_with(a, "Delta"))
        return {0, kInf, true, false};
    return {-kInf, kInf};
}

}  // namespace zavo_host
