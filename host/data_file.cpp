#include "data_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "column_names.h"
#include "text_decoding.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = trim(s.substr(1, s.size() - 2));
    return s;
}

// How the rows are written.  A delimiter ' ' stands for runs of blanks.
struct Dialect {
    char delimiter = ',';
    bool decimal_comma = false;
};

std::vector<std::string_view> split(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    if (delimiter == ' ') {
        for (std::size_t start = line.find_first_not_of(" \t"); start != std::string_view::npos;) {
            const std::size_t end = line.find_first_of(" \t", start);
            fields.push_back(unquote(line.substr(start, end - start)));
            start = line.find_first_not_of(" \t", end);
        }
        if (fields.empty()) fields.emplace_back();
        return fields;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find(delimiter, start);
        fields.push_back(unquote(line.substr(start, end - start)));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// A header split at blanks keeps a bracketed unit with its name: "freq (Hz)".
std::vector<std::string> header_fields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    for (std::string_view f : split(line, delimiter)) {
        if (delimiter == ' ' && !fields.empty() && !f.empty() &&
            (f.front() == '(' || f.front() == '['))
            fields.back() += " " + std::string(f);
        else fields.emplace_back(f);
    }
    return fields;
}

bool all_empty(const std::vector<std::string_view> &fields) {
    return std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return f.empty(); });
}

// The number of fields without the empty ones at the end.
std::size_t filled_width(const std::vector<std::string_view> &fields) {
    std::size_t n = fields.size();
    while (n > 0 && fields[n - 1].empty()) --n;
    return n;
}

struct Number {
    enum class Kind { number, out_of_range, not_a_number } kind = Kind::not_a_number;
    double value = 0;
};

// A whole field as a double; "nan" and "inf" parse (and are rejected later
// by the range checks with a clearer message).  A number written beyond the
// range of a double is still a number, not a header's name.  With a decimal
// comma, a field holding both a comma and a point is no number.
Number parse_number(std::string_view s, bool decimal_comma = false) {
    Number n;
    std::string with_point;
    if (decimal_comma && s.find(',') != std::string_view::npos) {
        if (s.find('.') != std::string_view::npos) return n;
        with_point = std::string(s);
        std::replace(with_point.begin(), with_point.end(), ',', '.');
        s = with_point;
    }
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return n;  // "+-1" has one sign too many
    }
    if (s.empty()) return n;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n.value);
    if (end != s.data() + s.size()) return n;
    if (ec == std::errc()) n.kind = Number::Kind::number;
    if (ec == std::errc::result_out_of_range) n.kind = Number::Kind::out_of_range;
    return n;
}

bool is_number(std::string_view s) { return parse_number(s).kind != Number::Kind::not_a_number; }

std::string shorten(std::string_view s) { return printable(s, 40); }

struct Line {
    std::size_t number;
    std::string_view raw;   // without its line end
    std::string_view text;  // without blanks around it
};

// The lines that carry content, without blank and comment lines.
std::vector<Line> content_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const LineEnd e = next_line(text, start);
        ++number;
        const std::string_view raw = text.substr(start, e.end - start);
        const std::string_view content = trim(raw);
        if (!content.empty() && content.front() != '#') lines.push_back({number, raw, content});
        start = e.next;
    }
    return lines;
}

// The first field of a row, whatever separates the fields: a data row is
// one that starts with a number.
std::string_view first_token(std::string_view text) {
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    return trim(text.substr(0, text.find_first_of(",; \t\"")));
}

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

// The separator of a data row: a tab, else a semicolon, else a comma, else blanks.
char detect_delimiter(std::string_view text) {
    for (char c : {'\t', ';', ','})
        if (text.find(c) != std::string_view::npos) return c;
    return ' ';
}

// A row of units under the header: every field empty or a unit, one at least a unit.
bool is_units_row(const std::vector<std::string> &fields) {
    bool any = false;
    for (const std::string &f : fields) {
        const Unit u = parse_unit(f);
        if (u == Unit::unknown) return false;
        any = any || u != Unit::none;
    }
    return any;
}

const char *const kQuantityLabel[3] = {"frequency", "eps'", "eps''"};

// Which field holds each quantity, and in what unit.
struct Columns {
    std::array<std::size_t, 3> index{};  // 0-based
    double hertz_per_unit = 1;
    bool sigma = false;  // the third is the real conductivity
    Unit sigma_unit = Unit::siemens_per_metre;
};

const char *quantity_label(Quantity q) {
    switch (q) {
        case Quantity::frequency: return "the frequency";
        case Quantity::eps_real: return "eps'";
        case Quantity::eps_imag: return "eps''";
        case Quantity::sigma_real: return "the conductivity sigma'";
        case Quantity::other: return "a quantity that is not fitted";
        case Quantity::unknown: break;
    }
    return "an unknown quantity";
}

const char *const kAskForColumns =
    "choose the columns with --columns F,E1,E2 (numbers from 1 or header names)";

// Where the parts of a file are: the data from line `data` on, the header
// and units row before it, and how the rows are written.
struct Layout {
    std::size_t data = 0;  // the first data row, among the content lines
    Dialect dialect;
    const Line *header = nullptr;
    std::vector<std::string> names, units;  // the header's fields and the units row's
};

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
            return fail(lines.front().number,
                        "'sep=" + shorten(std::string(1, *named)) + "' names no usable separator");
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
        if (before.size() >= 2 && is_units_row(layout.names)) {
            layout.units = layout.names;
            layout.header = before[before.size() - 2];
            layout.names = header_fields(layout.header->text, dialect.delimiter);
        }
    }
    return layout;
}

// The columns --columns gives, by number or header name.
Expected<Columns> chosen_columns(const DataOptions &options, const Layout &layout,
                                 const std::string &file) {
    Columns columns;
    columns.sigma = options.sigma_si;
    const std::vector<std::string> &names = layout.names;
    for (int q = 0; q < 3; ++q) {
        const std::string &wanted = options.columns[q];
        std::size_t number = 0;
        auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
        if (ec == std::errc() && end == wanted.data() + wanted.size() && number >= 1) {
            columns.index[q] = number - 1;
            continue;
        }
        if (layout.header == nullptr)
            return InputError{
                file, 0, 0,
                "column '" + shorten(wanted) + "' is named, but the file has no header row"};
        std::size_t found = 0;
        while (found < names.size() && names[found] != wanted) ++found;
        if (found == names.size())
            return InputError{file, layout.header->number, 0,
                              "no column named '" + shorten(wanted) + "' in the header"};
        columns.index[q] = found;
    }
    return columns;
}

// The columns the header names (column_names.h), or by their places where
// that is safe.
Expected<Columns> named_columns(const DataOptions &options, const Layout &layout,
                                const std::vector<std::string_view> &first_row,
                                const std::string &file) {
    const std::vector<std::string> &names = layout.names;
    const std::vector<std::string> &units = layout.units;
    const Line *header = layout.header;
    auto fail = [&](std::size_t line, std::size_t column, std::string message) {
        return InputError{file, line, column, std::move(message)};
    };
    Columns columns;
    columns.sigma = options.sigma_si;
    std::vector<ColumnName> meaning;
    for (std::size_t c = 0; c < names.size(); ++c) {
        meaning.push_back(classify_column(names[c]));
        if (meaning.back().unit == Unit::none && c < units.size())
            meaning.back().unit = parse_unit(units[c]);
    }
    auto named_column = [&](Quantity q, std::size_t &at) -> std::optional<InputError> {
        at = names.size();
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (meaning[c].quantity != q) continue;
            if (at != names.size())
                return fail(header->number, c + 1,
                            "columns " + std::to_string(at + 1) + " ('" + shorten(names[at]) +
                                "') and " + std::to_string(c + 1) + " ('" + shorten(names[c]) +
                                "') both hold " + quantity_label(q) + ": " + kAskForColumns);
            at = c;
        }
        return std::nullopt;
    };
    std::size_t at[4];
    const Quantity wanted[4] = {Quantity::frequency, Quantity::eps_real, Quantity::eps_imag,
                                Quantity::sigma_real};
    for (int k = 0; k < 4; ++k)
        if (std::optional<InputError> e = named_column(wanted[k], at[k])) return *e;
    const std::size_t none = names.size();
    std::array<std::size_t, 3> found = {at[0], at[1], none};
    std::size_t sigma_at = at[3];
    if (options.sigma_si) {
        if (sigma_at != none) {
            found[2] = sigma_at;
        } else if (at[2] != none) {
            return fail(header->number, at[2] + 1,
                        "--sigma-si reads a conductivity, but the header names none, and column " +
                            std::to_string(at[2] + 1) + " ('" + shorten(names[at[2]]) +
                            "') holds eps''");
        }
    } else if (at[2] != none) {
        found[2] = at[2];
    } else if (sigma_at != none) {
        found[2] = sigma_at;
        columns.sigma = true;
    }
    if (columns.sigma && found[2] != none) {
        const Unit u = meaning[found[2]].unit;
        const std::string where =
            "column " + std::to_string(found[2] + 1) + " ('" + shorten(names[found[2]]) + "')";
        if (u == Unit::siemens_per_cm && options.sigma_si)
            return fail(header->number, found[2] + 1,
                        where + " is in S/cm, but --sigma-si reads S/m: leave --sigma-si out");
        if (u == Unit::none && !options.sigma_si)
            return fail(header->number, found[2] + 1,
                        where +
                            " holds a conductivity without a unit: name it (S/m or S/cm) in the "
                            "header or a units row, or give --sigma-si for S/m");
        if (u != Unit::none && u != Unit::siemens_per_metre && u != Unit::siemens_per_cm)
            return fail(
                header->number, found[2] + 1,
                where + ": '" + unit_symbol(u) + "' is not a unit of conductivity (S/m, S/cm)");
        columns.sigma_unit =
            u == Unit::siemens_per_cm ? Unit::siemens_per_cm : Unit::siemens_per_metre;
    }
    // a quantity the header does not name is taken by its place, if the rows
    // have no more than three columns and the name there says nothing else
    const std::size_t width = std::max(filled_width(first_row), [&] {
        std::size_t n = names.size();
        while (n > 0 && names[n - 1].empty()) --n;
        return n;
    }());
    for (std::size_t q = 0; q < 3; ++q) {
        if (found[q] != none) continue;
        const std::string what =
            q == 2 && columns.sigma ? "the conductivity sigma'" : kQuantityLabel[q];
        if (width > 3)
            return fail(header->number, 0,
                        "the header names no column of " + what + " among " +
                            std::to_string(width) + " columns: " + kAskForColumns);
        if (q < names.size() && meaning[q].quantity != Quantity::unknown)
            return fail(header->number, q + 1,
                        "column " + std::to_string(q + 1) + " ('" + shorten(names[q]) +
                            "') holds " + quantity_label(meaning[q].quantity) + ", not " + what +
                            ": " + kAskForColumns);
        found[q] = q;
    }
    columns.index = found;
    if (at[0] != none) {
        columns.hertz_per_unit = hertz_per(meaning[at[0]].unit);
        if (columns.hertz_per_unit == 0)
            return fail(header->number, at[0] + 1,
                        "column " + std::to_string(at[0] + 1) + " ('" + shorten(names[at[0]]) +
                            "'): not a unit of frequency (Hz, kHz, MHz, GHz)");
    }
    return columns;
}

}  // namespace

Expected<Spectrum> read_spectrum(std::string_view bytes, const std::string &file,
                                 const DataOptions &options) {
    auto fail = [&](std::size_t line, std::size_t column, std::string message) {
        return InputError{file, line, column, std::move(message)};
    };
    Expected<std::string> decoded = decode_text(bytes, file);
    if (!decoded) return decoded.error();
    const std::vector<Line> lines = content_lines(decoded.value());
    if (lines.empty()) return fail(0, 0, "empty file: no data rows");
    Expected<Layout> found = find_layout(lines, file);
    if (!found) return found.error();
    const Layout &layout = found.value();
    const Dialect dialect = layout.dialect;
    const std::size_t data = layout.data;

    const bool chosen = std::none_of(options.columns.begin(), options.columns.end(),
                                     [](const std::string &c) { return c.empty(); });
    Expected<Columns> choice = Columns{{0, 1, 2}, 1, options.sigma_si, Unit::siemens_per_metre};
    if (chosen) choice = chosen_columns(options, layout, file);
    else if (layout.header != nullptr)
        choice = named_columns(options, layout, split(lines[data].text, dialect.delimiter), file);
    if (!choice) return choice.error();
    const Columns columns = choice.value();
    std::size_t needed = 0;
    for (std::size_t c : columns.index) needed = std::max(needed, c + 1);

    const char *const quantity[3] = {"frequency", "eps_real",
                                     columns.sigma ? "sigma_real" : "eps_imag"};
    Spectrum spectrum;
    spectrum.file = file;
    for (std::size_t i = data; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const std::vector<std::string_view> fields = split(line.text, dialect.delimiter);
        // a row of empty fields, as spreadsheets write under the data
        if (all_empty(fields)) continue;
        if (fields.size() < needed)
            return fail(line.number, fields.size() + 1,
                        "too few columns: " + std::to_string(fields.size()) + " found, " +
                            std::to_string(needed) + " needed");
        double value[3];
        for (int q = 0; q < 3; ++q) {
            std::string_view field = fields[columns.index[q]];
            const Number number = parse_number(field, dialect.decimal_comma);
            if (number.kind == Number::Kind::not_a_number)
                return fail(
                    line.number, columns.index[q] + 1,
                    std::string(quantity[q]) + ": '" + shorten(field) + "' is not a number");
            if (number.kind == Number::Kind::out_of_range)
                return fail(line.number, columns.index[q] + 1,
                            std::string(quantity[q]) + ": '" + shorten(field) +
                                "' is beyond the range of a double");
            if (!std::isfinite(number.value))
                return fail(line.number, columns.index[q] + 1,
                            std::string(quantity[q]) + " is not finite: " + shorten(field));
            value[q] = number.value;
        }
        const std::string_view f_field = fields[columns.index[0]];
        if (!(value[0] > 0))
            return fail(line.number, columns.index[0] + 1,
                        "frequency must be positive, not " + shorten(f_field));
        if (columns.hertz_per_unit != 1) {
            // by the exact power of ten: a product, or for mHz a quotient
            value[0] = columns.hertz_per_unit > 1 ? value[0] * columns.hertz_per_unit
                                                  : value[0] / (1 / columns.hertz_per_unit);
            if (!(std::isfinite(value[0]) && value[0] > 0))
                return fail(
                    line.number, columns.index[0] + 1,
                    "frequency " + shorten(f_field) + " is beyond the range of a double in Hz");
        }
        if (columns.sigma) {
            const double per_cm = columns.sigma_unit == Unit::siemens_per_cm
                                      ? value[2]
                                      : per_cm_from_per_metre(value[2]);
            // a large conductivity at a tiny frequency gives more than a double holds
            value[2] = loss_from_conductivity(per_cm, value[0]);
            if (!std::isfinite(value[2]))
                return fail(line.number, columns.index[2] + 1,
                            "sigma_real " + shorten(fields[columns.index[2]]) + " " +
                                unit_symbol(columns.sigma_unit) + " at " + shorten(f_field) +
                                " Hz gives no finite eps_imag");
        }
        spectrum.frequency.push_back(value[0]);
        spectrum.eps_real.push_back(value[1]);
        spectrum.eps_imag.push_back(value[2]);
        spectrum.line.push_back(line.number);
    }
    if (spectrum.size() == 0) return fail(0, 0, "no data rows, only empty fields");
    return spectrum;
}

}  // namespace zavo_host
