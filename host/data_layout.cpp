#include "data_layout.h"

#include <cctype>
#include <optional>

#include "column_names.h"
#include "number_field.h"
#include "text_decoding.h"

namespace zavo_host {
namespace {

// The separator a spreadsheet names in a first line "sep=X", 0 if none.
std::optional<char> named_separator(std::string_view raw) {
    const std::size_t at = raw.find_first_not_of(' ');
    if (at == std::string_view::npos) return std::nullopt;
    raw.remove_prefix(at);
    if (raw.size() < 5) return std::nullopt;
    std::string head(raw.substr(0, 4));
    for (char &c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head != "sep=" || !trim(raw.substr(5)).empty()) return std::nullopt;
    return raw[4] == '\t' ? '\t' : raw[4];
}

// The separator of a data row: a tab, else a semicolon, else a comma, else
// blanks; one between double quotes is text.
char detect_delimiter(std::string_view text) {
    bool quoted = false, seen[3] = {false, false, false};
    const char kOrder[3] = {'\t', ';', ','};
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        for (int k = 0; k < 3; ++k) seen[k] = seen[k] || (!quoted && c == kOrder[k]);
    }
    for (int k = 0; k < 3; ++k)
        if (seen[k]) return kOrder[k];
    return ' ';
}

bool names_a_quantity(const std::vector<std::string> &fields) {
    for (const std::string &f : fields)
        if (classify_column(f).quantity != Quantity::unknown) return true;
    return false;
}

// A row of units under the header: every field empty or a unit, one at
// least a unit; or, under a header that names a quantity, a row that names
// none and gives a unit of frequency or conductivity among units the host
// does not know ("kHz,,unitless").
bool is_units_row(const std::vector<std::string> &fields, const std::vector<std::string> &above) {
    bool any = false, known = true, telling = false;
    for (const std::string &f : fields) {
        const Unit u = parse_unit(f);
        known = known && u != Unit::unknown;
        any = any || (u != Unit::none && u != Unit::unknown);
        telling = telling || hertz_per(u) > 0 || u == Unit::siemens_per_metre ||
                  u == Unit::siemens_per_cm;
    }
    if (known) return any;
    return telling && !names_a_quantity(fields) && names_a_quantity(above);
}

}  // namespace

Expected<Layout> find_layout(const std::vector<Line> &lines, const std::string &file) {
    auto fail = [&](std::size_t line, std::string message) {
        return InputError{file, line, 0, std::move(message)};
    };
    Layout layout;
    // "sep=;" on the first line, as spreadsheets write it
    std::size_t begin = 0;
    const std::optional<char> named = named_separator(lines.front().raw);
    if (named) {
        if (std::isalnum(static_cast<unsigned char>(*named)) || *named == '"' || *named == '.' ||
            *named == '-' || *named == '+')
            return fail(lines.front().number, "'sep=" + printable(std::string(1, *named)) +
                                                  "' names no usable separator");
        begin = 1;
    }

    std::size_t data = begin;
    while (data < lines.size() && !is_number(first_token(lines[data].text))) ++data;
    if (data == lines.size())
        return fail(0, lines.size() - begin <= 1 ? "no data rows, only a header"
                                                 : "no data rows: no line starts with a number");
    layout.data = data;

    Dialect &dialect = layout.dialect;
    dialect.delimiter = named ? *named : detect_delimiter(lines[data].text);
    if (dialect.delimiter == ';' || dialect.delimiter == '\t')
        for (std::size_t i = data; i < lines.size() && !dialect.decimal_comma; ++i)
            dialect.decimal_comma = lines[i].text.find(',') != std::string_view::npos;

    // before the data: a preamble, the header and perhaps a units row
    std::vector<const Line *> before;
    for (std::size_t i = begin; i < data; ++i)
        if (!all_empty(split(lines[i].text, dialect.delimiter))) before.push_back(&lines[i]);
    if (!before.empty()) {
        layout.header = before.back();
        layout.names = header_fields(layout.header->text, dialect.delimiter);
        if (before.size() >= 2) {
            std::vector<std::string> above =
                header_fields(before[before.size() - 2]->text, dialect.delimiter);
            if (is_units_row(layout.names, above)) {
                layout.units = std::move(layout.names);
                layout.header = before[before.size() - 2];
                layout.names = std::move(above);
            }
        }
    }
    return layout;
}

}  // namespace zavo_host
