#include "delimited_text.h"

#include <algorithm>

#include "column_names.h"
#include "text_decoding.h"

namespace zavo_host {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view unquote(std::string_view s) {
    s = trim(s);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = trim(s.substr(1, s.size() - 2));
    return s;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The end of the field that starts at `start`: at the next `delimiter`
// (' ': blank), or, for a field wrapped in double quotes, at the one after
// its closing quote, so that a quoted field holds delimiters ("Temp, K").
// A quote doubled inside is one of the text; a field whose quote does not
// close before its delimiter ends at the next delimiter as any other.
std::size_t field_end(std::string_view line, std::size_t start, char delimiter) {
    auto ends_at = [&](std::size_t k) {
        return k >= line.size() || (delimiter == ' ' ? is_blank(line[k]) : line[k] == delimiter);
    };
    std::size_t open = start;
    while (open < line.size() && is_blank(line[open])) ++open;
    if (open < line.size() && line[open] == '"') {
        std::size_t k = open + 1;
        while (k < line.size() && (line[k] != '"' || (k + 1 < line.size() && line[k + 1] == '"')))
            k += line[k] == '"' ? 2 : 1;
        if (k < line.size()) {
            std::size_t after = k + 1;
            if (delimiter != ' ')
                while (after < line.size() && is_blank(line[after])) ++after;
            if (ends_at(after)) return after;
        }
    }
    std::size_t end = start;
    while (!ends_at(end)) ++end;
    return end;
}

}  // namespace

std::vector<std::string_view> split(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    if (delimiter == ' ') {
        for (std::size_t start = line.find_first_not_of(" \t"); start != std::string_view::npos;) {
            const std::size_t end = field_end(line, start, delimiter);
            fields.push_back(unquote(line.substr(start, end - start)));
            start = line.find_first_not_of(" \t", end);
        }
        if (fields.empty()) fields.emplace_back();
        return fields;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = field_end(line, start, delimiter);
        fields.push_back(unquote(line.substr(start, end - start)));
        if (end >= line.size()) return fields;
        start = end + 1;
    }
}

std::vector<std::string> header_fields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    for (std::string_view f : split(line, delimiter)) {
        // a unit after a blank is its name's: "Frequency Hz", "sigma S/cm"
        const Unit u = parse_unit(f);
        const bool unit = hertz_per(u) > 0 || u == Unit::siemens_per_metre ||
                          u == Unit::siemens_per_cm || u == Unit::radians_per_second;
        if (delimiter == ' ' && !fields.empty() && !f.empty() &&
            (f.front() == '(' || f.front() == '[' || unit))
            fields.back() += " " + std::string(f);
        else fields.emplace_back(f);
    }
    return fields;
}

bool all_empty(const std::vector<std::string_view> &fields) {
    return std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return f.empty(); });
}

std::size_t filled_width(const std::vector<std::string_view> &fields) {
    std::size_t n = fields.size();
    while (n > 0 && fields[n - 1].empty()) --n;
    return n;
}

std::vector<Line> content_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const LineEnd e = next_line(text, start);
        // Counted before the filter, so skipped lines still advance the number and messages match
        // the source.
        ++number;
        const std::string_view raw = text.substr(start, e.end - start);
        const std::string_view content = trim(raw);
        if (!content.empty() && content.front() != '#') lines.push_back({number, raw, content});
        start = e.next;
    }
    return lines;
}

std::string_view first_token(std::string_view text) {
    // "1,5;2" gives "1", which is enough to recognise a data row before the separator is known.
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    return trim(text.substr(0, text.find_first_of(",; \t\"")));
}

}  // namespace zavo_host
