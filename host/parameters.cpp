#include "parameters.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "default_bounds.h"

namespace zavo_host {
namespace {

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

bool equal_ignoring_case(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string format_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

}  // namespace

std::string bounds_text(const ParameterSetting &s) {
    return std::string(s.min_open || !std::isfinite(s.min) ? "(" : "[") + format_number(s.min) + ", " + format_number(s.max) +
           (s.max_open || !std::isfinite(s.max) ? ")" : "]");
}

bool positive_by_nature(const ParameterInfo &parameter) {
    const std::string &a = parameter.ascii;
    return starts_with(a, "R") || starts_with(a, "C") || starts_with(a, "tau") ||
           starts_with(a, "sigma") || starts_with(a, "nu") || starts_with(a, "Delta");
}

const ParameterInfo *find_parameter(const FunctionInfo &function, const std::string &name) {
    for (const ParameterInfo &p : function.parameters)
        if (p.name == name || p.ascii == name) return &p;
    const ParameterInfo *match = nullptr;
    for (const ParameterInfo &p : function.parameters) {
        if (!equal_ignoring_case(p.ascii, name)) continue;
        if (match != nullptr) return nullptr;  // ambiguous without the exact case
        match = &p;
    }
    return match;
}

Expected<ParameterSetup> resolve_parameters(const ParameterFile &file,
                                            const FunctionInfo &function) {
    ParameterSetup setup(function.parameters.size());
    std::vector<bool> named(setup.size(), false);
    for (std::size_t i = 0; i < setup.size(); ++i) {
        setup[i].value = function.parameters[i].default_value;
        const Bounds b = default_bounds(function.parameters[i]);
        setup[i].min = b.min;
        setup[i].max = b.max;
        setup[i].min_open = b.min_open;
        setup[i].max_open = b.max_open;
    }

    for (const ParameterEntry &entry : file.entries) {
        auto fail = [&](const std::string &message) {
            return InputError{file.file, entry.line, entry.column,
                              "parameter '" + entry.name + "': " + message};
        };
        const ParameterInfo *param = find_parameter(function, entry.name);
        if (param == nullptr) {
            std::string known;
            for (const ParameterInfo &p : function.parameters)
                known += (known.empty() ? "" : " ") + p.ascii;
            return fail("unknown for function '" + function.name + "' (known: " + known + ")");
        }
        const std::size_t at = static_cast<std::size_t>(param->position);
        if (named[at]) return fail("named twice (as " + param->name + " or " + param->ascii + ")");
        named[at] = true;

        ParameterSetting &s = setup[at];
        if (entry.value) s.value = *entry.value;
        s.vary = entry.vary;
        if (entry.min || entry.no_min) {
            s.min = entry.min ? *entry.min : -INFINITY;
            s.min_open = false;
            s.min_from_file = true;
        }
        if (entry.max || entry.no_max) {
            s.max = entry.max ? *entry.max : INFINITY;
            s.max_open = false;
            s.max_from_file = true;
        }
        if (!(s.min <= s.max))
            return fail("min " + format_number(s.min) + " is above max " + format_number(s.max) +
                        " (a bound of the file with one the name gives)");
        const bool inside = (s.min_open ? s.value > s.min : s.value >= s.min) &&
                            (s.max_open ? s.value < s.max : s.value <= s.max);
        if (s.vary && !inside) {
            std::string why = "start value " + format_number(s.value) + " is outside its bounds " +
                              bounds_text(s);
            if (!s.min_from_file || !s.max_from_file)
                why += " (the bounds of its name; \"min\"/\"max\" in the file widen them)";
            return fail(why);
        }
        if (entry.log) {
            s.log = *entry.log;
            if (s.log && !(s.value > 0))
                return fail("a log scale needs a positive value, not " + format_number(s.value));
        } else {
            s.log = positive_by_nature(*param) && s.value > 0;
        }
    }
    return setup;
}

std::vector<int> varied_positions(const ParameterSetup &setup) {
    std::vector<int> varied;
    for (std::size_t i = 0; i < setup.size(); ++i)
        if (setup[i].vary) varied.push_back(static_cast<int>(i));
    return varied;
}

std::vector<double> values_of(const ParameterSetup &setup) {
    std::vector<double> values;
    for (const ParameterSetting &s : setup) values.push_back(s.value);
    return values;
}

}  // namespace zavo_host
