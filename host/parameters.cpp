#include "parameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "default_bounds.h"
#include "names.h"
#include "text_decoding.h"

namespace zavo_host {
namespace {

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// Compares byte by byte; the cast to unsigned char is needed because tolower is undefined for a
// negative char, which a UTF-8 byte can be.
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
    // An infinite side gets a parenthesis even when its open flag is unset, as after a null in the
    // file.
    return std::string(s.min_open || !std::isfinite(s.min) ? "(" : "[") + format_number(s.min) +
           ", " + format_number(s.max) + (s.max_open || !std::isfinite(s.max) ? ")" : "]");
}

// The prefixes are matched with their case, so "R1" counts and "r1" does not.
bool positive_by_nature(const ParameterInfo &parameter) {
    const std::string &a = parameter.ascii;
    return starts_with(a, "R") || starts_with(a, "C") || starts_with(a, "tau") ||
           starts_with(a, "sigma") || starts_with(a, "nu") || starts_with(a, "Delta");
}

const ParameterInfo *find_parameter(const FunctionInfo &function, const std::string &name) {
    // Exact spellings go through the whole list first, so parameters that differ only in case,
    // such as "Ra" and "RA", can each still be reached.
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

std::string unknown_name_hint(const std::string &name, const FunctionInfo &function,
                              const std::vector<FunctionInfo> &catalogue) {
    for (const FunctionInfo &other : catalogue) {
        if (other.index == function.index) continue;
        if (const ParameterInfo *p = find_parameter(other, name))
            return p->name + " belongs to function " + std::to_string(other.index) + " (" +
                   other.name + "), not to function " + std::to_string(function.index) + " (" +
                   function.name + ")";
    }
    // the nearest spellings, UTF-8 or ASCII, if near enough to be a slip:
    // a third of the spelling's characters, one at least, three at most
    constexpr std::size_t kFar = 4;
    // kFar lies above the largest allowed distance of three, so a distance still equal to it means
    // that nothing was near enough.
    std::size_t best = kFar;
    std::vector<std::string> nearest;
    for (const ParameterInfo &p : function.parameters) {
        std::size_t d = kFar;
        const std::string *spelling = &p.ascii;
        for (const std::string *s : {&p.ascii, &p.name}) {
            // A spelling two characters wide gives 2 / 3 = 0, raised to 1; seven give 2; nine or
            // more give 3.
            const std::size_t allowed = std::clamp<std::size_t>(display_width(*s) / 3, 1, 3);
            const std::size_t e = edit_distance(name, *s, kFar);
            if (e <= allowed && e < d) d = e, spelling = s;
        }
        // A closer parameter empties the list before it is added itself, while ties are appended
        // in descriptor order.
        if (d < best) best = d, nearest.clear();
        if (d == best && d < kFar) nearest.push_back(*spelling);
    }
    if (!nearest.empty()) {
        std::string hint = "did you mean ";
        const std::size_t shown = std::min<std::size_t>(nearest.size(), 3);
        // Three names read "A, B or C", two read "A or B".
        for (std::size_t i = 0; i < shown; ++i)
            hint += (i == 0 ? "" : i + 1 == shown ? " or " : ", ") + nearest[i];
        return hint + "?";
    }
    std::string known;
    for (const ParameterInfo &p : function.parameters)
        known += (known.empty() ? "" : " ") + p.ascii;
    return "its parameters are " + known;
}

Expected<ParameterSetup> resolve_parameters(const ParameterFile &file, const FunctionInfo &function,
                                            const std::vector<FunctionInfo> &catalogue) {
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
                              "parameter '" + printable(entry.name, 80) + "': " + message};
        };
        const ParameterInfo *param = find_parameter(function, entry.name);
        if (param == nullptr)
            return fail("unknown for function " + std::to_string(function.index) + " (" +
                        function.name + "): " + unknown_name_hint(entry.name, function, catalogue));
        const std::size_t at = static_cast<std::size_t>(param->position);
        if (named[at])
            return fail("named twice: it is " + param->name +
                        (param->ascii == param->name ? "" : " (" + param->ascii + ")") +
                        ", named already in this file");
        named[at] = true;

        ParameterSetting &s = setup[at];
        if (entry.value) s.value = *entry.value;
        s.value_from_file = entry.value.has_value();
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
            const std::string why = "start value " + format_number(s.value) +
                                    " is outside its bounds " + bounds_text(s);
            const bool below = s.min_open ? !(s.value > s.min) : !(s.value >= s.min);
            if (below ? s.min_from_file : s.max_from_file) return fail(why);
            s.start_outside =
                fail(why + " (the bounds of its name; \"min\"/\"max\" in the file widen them)");
        }
        // a box of no width leaves the solver no step (it refuses the problem)
        if (s.vary && inside && s.min == s.max)
            return fail("min and max are both " + format_number(s.min) +
                        ", which leaves nothing to vary: fix it with \"vary\": false");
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

Expected<ParameterSetup> resolve_beside_estimates(ParameterFile file, const FunctionInfo &function,
                                                  const std::vector<FunctionInfo> &catalogue) {
    // resolved as fixed, with no scale, then varied again
    std::vector<std::size_t> unvalued;
    std::vector<std::optional<bool>> logs;
    for (std::size_t k = 0; k < file.entries.size(); ++k) {
        ParameterEntry &e = file.entries[k];
        if (!e.vary || e.value) continue;
        // a box of no width: the resolution's own message, of the box
        if (e.min && e.max && *e.min == *e.max) {
            e.value = e.min;
            continue;
        }
        unvalued.push_back(k);
        logs.push_back(e.log);
        e.vary = false;
        e.log.reset();
    }
    Expected<ParameterSetup> setup = resolve_parameters(file, function, catalogue);
    if (!setup) return setup;
    ParameterSetup resolved = std::move(setup).value();
    for (std::size_t j = 0; j < unvalued.size(); ++j) {
        const ParameterInfo &p = *find_parameter(function, file.entries[unvalued[j]].name);
        ParameterSetting &s = resolved[static_cast<std::size_t>(p.position)];
        s.vary = true;
        s.log = logs[j].value_or(positive_by_nature(p));
    }
    return resolved;
}

std::vector<int> varied_positions(const ParameterSetup &setup) {
    std::vector<int> varied;
    // The positions come out ascending and index values_of's vector as well as the setup.
    for (std::size_t i = 0; i < setup.size(); ++i)
        if (setup[i].vary) varied.push_back(static_cast<int>(i));
    return varied;
}

std::vector<double> values_of(const ParameterSetup &setup) {
    std::vector<double> values;
    for (const ParameterSetting &s : setup) values.push_back(s.value);
    return values;
}

std::optional<InputError> start_outside_bounds(const ParameterSetup &setup) {
    for (const ParameterSetting &s : setup)
        if (s.vary && s.start_outside) return s.start_outside;
    return std::nullopt;
}

void refuse_start_outside_bounds(const ParameterSetup &setup) {
    if (std::optional<InputError> outside = start_outside_bounds(setup)) throw HostError(*outside);
}

}  // namespace zavo_host
