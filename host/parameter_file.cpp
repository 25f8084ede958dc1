#include "parameter_file.h"

#include <cmath>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace zavo_host {
namespace {

using Json = nlohmann::ordered_json;

struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
};

// Line and column of the byte at `offset` (0-based).
Position position_of(std::string_view text, std::size_t offset) {
    Position p{1, 1};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

// Where the member name `key` is written, if it is written literally; the
// first place, or the second with `second`.
Position find_key(std::string_view text, const std::string &key, bool second = false) {
    const std::string quoted = '"' + key + '"';
    for (std::size_t at = text.find(quoted); at != std::string_view::npos;
         at = text.find(quoted, at + 1)) {
        std::size_t next = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (next == std::string_view::npos || text[next] != ':') continue;
        if (!second) return position_of(text, at);
        second = false;
    }
    return {};
}

// The first member name given twice in the file's object (depth 1) or in
// one parameter's object (depth 2).  The parser keeps only the last value of
// a repeated name, which would drop a setting without a word.
struct Repeated {
    int depth = 0;
    std::string parameter;  // the top-level name it is in (or is)
    std::string member;     // the repeated name inside a parameter's object
};

class RepeatFinder {
   public:
    bool operator()(int depth, Json::parse_event_t event, Json &parsed) {
        using Event = Json::parse_event_t;
        if (event == Event::object_start) {
            names_.emplace_back();
        } else if (event == Event::object_end) {
            names_.pop_back();
        } else if (event == Event::key && depth <= 2) {
            const std::string &name = parsed.get_ref<const std::string &>();
            if (depth == 1) parameter_ = name;
            if (!names_.back().insert(name).second && found_.depth == 0)
                found_ = Repeated{depth, parameter_, depth == 2 ? name : std::string()};
        }
        return true;
    }
    const Repeated &found() const { return found_; }

   private:
    std::vector<std::set<std::string>> names_;  // those of each open object
    std::string parameter_;
    Repeated found_;
};

// The parser's own description, without its exception tag and position.
std::string parse_message(const nlohmann::json::parse_error &e) {
    std::string what = e.what();
    std::size_t column = what.find("column ");
    std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

Expected<ParameterFile> read_parameter_file(std::string_view text, const std::string &file) {
    Json root;
    RepeatFinder repeats;
    try {
        // the parser keeps a copy of its callback, so it gets a reference
        root = Json::parse(text.begin(), text.end(),
                           [&repeats](int depth, Json::parse_event_t event, Json &parsed) {
                               return repeats(depth, event, parsed);
                           });
    } catch (const nlohmann::json::parse_error &e) {
        // e.byte counts the characters read, the offending one included
        Position p = position_of(text, e.byte == 0 ? 0 : e.byte - 1);
        return InputError{file, p.line, p.column, "malformed JSON: " + parse_message(e)};
    } catch (const nlohmann::json::exception &e) {
        // a number beyond the range of a double, which the parser does not locate
        std::string what = e.what();
        return InputError{file, 0, 0, "malformed JSON: " + what.substr(what.find(']') + 2)};
    }
    if (!root.is_object())
        return InputError{file, 0, 0, "expected a JSON object mapping parameter names to values"};

    if (const Repeated &r = repeats.found(); r.depth == 1) {
        Position p = find_key(text, r.parameter, true);
        return InputError{file, p.line, p.column, "parameter '" + r.parameter + "': named twice"};
    } else if (r.depth == 2) {
        Position p = find_key(text, r.parameter);
        return InputError{file, p.line, p.column,
                          "parameter '" + r.parameter + "': '" + r.member + "' given twice"};
    }

    ParameterFile result;
    result.file = file;
    for (const auto &[name, setting] : root.items()) {
        ParameterEntry entry;
        entry.name = name;
        Position p = find_key(text, name);
        entry.line = p.line;
        entry.column = p.column;
        auto fail = [&](const std::string &message) {
            return InputError{file, entry.line, entry.column, "parameter '" + entry.name + "': " + message};
        };
        if (setting.is_number()) {
            entry.value = setting.get<double>();
            if (!std::isfinite(*entry.value)) return fail("the value is not finite");
        } else if (setting.is_object()) {
            for (const auto &[key, field] : setting.items()) {
                if (key == "value" || key == "min" || key == "max") {
                    if (field.is_null() && key != "value") continue;
                    if (!field.is_number()) return fail("'" + key + "' must be a number");
                    double v = field.get<double>();
                    if (!std::isfinite(v)) return fail("'" + key + "' is not finite");
                    (key == "value" ? entry.value : key == "min" ? entry.min : entry.max) = v;
                } else if (key == "vary" || key == "log") {
                    if (!field.is_boolean()) return fail("'" + key + "' must be true or false");
                    if (key == "vary")
                        entry.vary = field.get<bool>();
                    else
                        entry.log = field.get<bool>();
                } else {
                    return fail("unknown member '" + key +
                                "' (expected value, vary, min, max or log)");
                }
            }
        } else {
            return fail("expected a number or an object with value, vary, min, max");
        }
        if (entry.min && entry.max && *entry.min > *entry.max)
            return fail("min is greater than max");
        result.entries.push_back(std::move(entry));
    }
    return result;
}

}  // namespace zavo_host
