// Fuzzes the host's parameter-file reader with arbitrary text.
//
// Checked, beyond AddressSanitizer and UndefinedBehaviorSanitizer:
//   - an error carries the file name, a line within the text and a column
//     exactly when it has a line, and a message of at most 400 bytes;
//   - every entry read has finite numbers, min <= max, a name no other entry
//     has, and a position where its name is written (as a JSON string,
//     escapes and all), the entries in the order of the file;
//   - the entries written back as a parameter file read back the same;
//   - the same text with CRLF line ends made LF reads the same entries, or
//     fails on the same line.

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "parameter_file.h"

namespace {

using zavo_host::Expected;
using zavo_host::InputError;
using zavo_host::ParameterEntry;
using zavo_host::ParameterFile;
using zavo_host::read_parameter_file;

const std::string kFile = "fuzz.json";

// The lines of `text`, without their '\n'.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

bool same_number(const std::optional<double> &a, const std::optional<double> &b) {
    return a.has_value() == b.has_value() && (!a || zavo_fuzz::same_bits(&*a, &*b, 1));
}

bool same_entries(const ParameterFile &a, const ParameterFile &b) {
    if (a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const ParameterEntry &x = a.entries[i], &y = b.entries[i];
        if (x.name != y.name || !same_number(x.value, y.value) || x.vary != y.vary ||
            !same_number(x.min, y.min) || !same_number(x.max, y.max) || x.log != y.log)
            return false;
    }
    return true;
}

// The JSON string that starts `rest` (at its first character, a quote), or
// "<none>": the shortest prefix ending in a quote that is a JSON string.
std::string string_at(std::string_view rest) {
    if (rest.empty() || rest.front() != '"') return "<none>";
    for (std::size_t end = rest.find('"', 1); end != std::string_view::npos; end = rest.find('"', end + 1)) {
        const auto token = nlohmann::json::parse(rest.substr(0, end + 1), nullptr, false);
        if (token.is_string()) return token.get<std::string>();
    }
    return "<none>";
}

void check_position(std::size_t line, std::size_t column, const std::vector<std::string_view> &lines) {
    FUZZ_CHECK((line == 0) == (column == 0), "a column exactly when there is a line");
    FUZZ_CHECK(line <= lines.size(), "a line within the text");
    if (line != 0) FUZZ_CHECK(column <= lines[line - 1].size() + 1, "a column within its line");
}

void check_reading(const Expected<ParameterFile> &r, std::string_view text) {
    const std::vector<std::string_view> lines = lines_of(text);
    if (!r.ok()) {
        const InputError &e = r.error();
        FUZZ_CHECK(e.file == kFile, "an error names the file");
        FUZZ_CHECK(!e.message.empty(), "an error says what is wrong");
        // names and what the parser read last are shown cut, whatever their length
        FUZZ_CHECK(e.message.size() <= 400, "an error message is short");
        check_position(e.line, e.column, lines);
        return;
    }
    FUZZ_CHECK(r.value().file == kFile, "a parameter file names its file");
    std::set<std::string> names;
    std::pair<std::size_t, std::size_t> previous{0, 0};
    for (const ParameterEntry &e : r.value().entries) {
        FUZZ_CHECK(names.insert(e.name).second, "each name once");
        for (const std::optional<double> &v : {e.value, e.min, e.max})
            FUZZ_CHECK(!v || std::isfinite(*v), "finite numbers");
        FUZZ_CHECK(!(e.min && e.max) || *e.min <= *e.max, "min <= max");
        FUZZ_CHECK(e.line != 0, "an entry has a position");
        check_position(e.line, e.column, lines);
        FUZZ_CHECK(previous < std::make_pair(e.line, e.column), "entries in the order of the file");
        previous = {e.line, e.column};
        FUZZ_CHECK(string_at(lines[e.line - 1].substr(e.column - 1)) == e.name,
                   "an entry's position is where its name is written");
    }
}

// The entries as a parameter file: every member written out.
std::string as_json(const ParameterFile &file) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const ParameterEntry &e : file.entries) {
        nlohmann::ordered_json setting = {{"vary", e.vary}};
        if (e.value) setting["value"] = *e.value;
        if (e.min) setting["min"] = *e.min;
        if (e.max) setting["max"] = *e.max;
        if (e.log) setting["log"] = *e.log;
        root[e.name] = setting;
    }
    return root.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Expected<ParameterFile> r = read_parameter_file(text, kFile);
    check_reading(r, text);

    const std::string lf = zavo_fuzz::lf_line_ends(text);
    if (lf.size() != text.size()) {
        const Expected<ParameterFile> l = read_parameter_file(lf, kFile);
        FUZZ_CHECK(l.ok() == r.ok(), "CRLF reads as LF");
        if (r.ok()) FUZZ_CHECK(same_entries(l.value(), r.value()), "CRLF reads the same entries as LF");
        else FUZZ_CHECK(l.error().line == r.error().line, "CRLF fails on the line LF fails on");
    }

    if (!r.ok()) return 0;
    const std::string written = as_json(r.value());
    const Expected<ParameterFile> again = read_parameter_file(written, kFile);
    FUZZ_CHECK(again.ok() && same_entries(again.value(), r.value()),
               "the entries written as a parameter file read back the same");
    return 0;
}
