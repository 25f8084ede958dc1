// Delimited text split up: the lines that carry content, their fields
// (trimmed, unquoted) by the separator a file uses, and a header's fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zavo_host {

// `s` without the blanks (spaces, tabs) around it.
std::string_view trim(std::string_view s);

// A field without the blanks around it and the double quotes it is wrapped in.
std::string_view unquote(std::string_view s);

// How the rows are written.  A delimiter ' ' stands for runs of blanks.
struct Dialect {
    char delimiter = ',';
    bool decimal_comma = false;
};

// The fields of `line` at `delimiter` (' ': runs of blanks), each unquoted;
// a delimiter between a field's double quotes is text.  A line of blanks is
// one empty field.
std::vector<std::string_view> split(std::string_view line, char delimiter);

// A header split at blanks keeps a unit with its name: "freq (Hz)", "f kHz".
std::vector<std::string> header_fields(std::string_view line, char delimiter);

// Whether every field is empty.
bool all_empty(const std::vector<std::string_view> &fields);

// The number of fields without the empty ones at the end.
std::size_t filled_width(const std::vector<std::string_view> &fields);

// A line of content: its number (1-based) and text.
struct Line {
    std::size_t number;
    std::string_view raw;   // without its line end
    std::string_view text;  // without blanks around it
};

// The lines that carry content, without blank and comment lines.
std::vector<Line> content_lines(std::string_view text);

// The first field of a row, whatever separates the fields: a data row is
// one that starts with a number.
std::string_view first_token(std::string_view text);

}  // namespace zavo_host
