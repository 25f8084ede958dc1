#include "parameter_file.h"

#include <cmath>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "text_decoding.h"

namespace zavo_host {
namespace {

// The order of the file's members is kept by RepeatFinder: an ordered_json
// looks each name up in a list, which for n members takes time n^2.
using Json = nlohmann::json;

struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
};

// Line and column of each of `offsets`, which increase: one pass over the
// text for all of them, so that a file of many members reads in linear time.
std::vector<Position> positions_of(std::string_view text, const std::vector<std::size_t> &offsets) {
    std::vector<Position> positions;
    positions.reserve(offsets.size());
    Position p{1, 1};
    std::size_t i = 0;
    for (std::size_t offset : offsets) {
        for (; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++p.line;
                p.column = 1;
            } else {
                ++p.column;
            }
        }
        positions.push_back(p);
    }
    return positions;
}

// Line and column of the byte at `offset` (0-based).
Position position_of(std::string_view text, std::size_t offset) {
    return positions_of(text, {offset}).front();
}

// A name as messages show it: at most 80 bytes, control bytes escaped.
std::string shown(std::string_view name) { return printable(name, 80); }

// Where each member name of the top-level object is written, in order: the
// offset of its opening quote.  `text` has been parsed, so it is well-formed
// JSON and every string ends.
std::vector<std::size_t> top_level_names(std::string_view text) {
    std::vector<std::size_t> names;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const std::size_t start = i;
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            const std::size_t next = text.find_first_not_of(" \t\r\n", i + 1);
            if (depth == 1 && next != std::string_view::npos && text[next] == ':')
                names.push_back(start);
        }
    }
    return names;
}

// The first member name given twice in the file's object (depth 1) or in
// one parameter's object (depth 2).  The parser keeps only the last value of
// a repeated name, which would drop a setting without a word.
struct Repeated {
    int depth = 0;
    std::size_t member = 0;  // which top-level member: the repeated one, or the one it is in
    std::string parameter;   // that member's name
    std::string name;        // the repeated name inside it (depth 2)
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
            if (depth == 1) {
                member_ = members_++;
                parameter_ = name;
                order_.push_back(name);
            }
            if (!names_.back().insert(name).second && found_.depth == 0)
                found_ = Repeated{depth, member_, parameter_, depth == 2 ? name : std::string()};
        }
        return true;
    }
    const Repeated &found() const { return found_; }
    // The top-level names in the order of the file.
    const std::vector<std::string> &order() const { return order_; }

   private:
    std::vector<std::string> order_;
    std::vector<std::set<std::string>> names_;  // those of each open object
    std::size_t members_ = 0;                   // top-level members so far
    std::size_t member_ = 0;                    // the current one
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
        // the parser's message quotes what it read last, which may be long
        return InputError{file, p.line, p.column,
                          "malformed JSON: " + printable(parse_message(e), 160)};
    } catch (const nlohmann::json::exception &e) {
        // a number beyond the range of a double, which the parser does not
        // locate; its message quotes the number, which may be long
        std::string what = e.what();
        return InputError{file, 0, 0,
                          "malformed JSON: " + printable(what.substr(what.find(']') + 2), 160)};
    }
    if (!root.is_object())
        return InputError{file, 0, 0, "expected a JSON object mapping parameter names to values"};

    const std::vector<Position> names = positions_of(text, top_level_names(text));
    auto position = [&](std::size_t member) {
        return member < names.size() ? names[member] : Position{};
    };
    if (const Repeated &r = repeats.found(); r.depth != 0) {
        Position p = position(r.member);
        return InputError{
            file, p.line, p.column,
            "parameter '" + shown(r.parameter) +
                "': " + (r.depth == 1 ? "named twice" : "'" + shown(r.name) + "' given twice")};
    }

    ParameterFile result;
    result.file = file;
    std::size_t member = 0;
    for (const std::string &name : repeats.order()) {
        const Json &setting = root.at(name);
        ParameterEntry entry;
        entry.name = name;
        Position p = position(member++);
        entry.line = p.line;
        entry.column = p.column;
        auto fail = [&](const std::string &message) {
            return InputError{file, entry.line, entry.column,
                              "parameter '" + shown(entry.name) + "': " + message};
        };
        if (setting.is_number()) {
            entry.value = setting.get<double>();
            if (!std::isfinite(*entry.value)) return fail("the value is not finite");
        } else if (setting.is_object()) {
            for (const auto &[key, field] : setting.items()) {
                if (key == "value" || key == "min" || key == "max") {
                    if (field.is_null() && key != "value") {
                        (key == "min" ? entry.no_min : entry.no_max) = true;
                        continue;
                    }
                    if (!field.is_number()) return fail("'" + key + "' must be a number");
                    double v = field.get<double>();
                    if (!std::isfinite(v)) return fail("'" + key + "' is not finite");
                    (key == "value" ? entry.value : key == "min" ? entry.min : entry.max) = v;
                } else if (key == "vary" || key == "log") {
                    if (!field.is_boolean()) return fail("'" + key + "' must be true or false");
                    if (key == "vary") entry.vary = field.get<bool>();
                    else entry.log = field.get<bool>();
                } else {
                    return fail("unknown member '" + shown(key) +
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
