#include "data_file.h"

#include <algorithm>
#include <cmath>

#include "data_columns.h"
#include "data_layout.h"
#include "delimited_text.h"
#include "number_field.h"
#include "text_decoding.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

// Where a field of the data was first written with a decimal comma, or
// with a decimal point.
struct DecimalSign {
    std::size_t line = 0, column = 0;
    std::string_view field;
};

}  // namespace

// One empty entry is enough for false; read_spectrum then goes by the header, or by place if there
// is none.
bool chooses_columns(const DataOptions &options) {
    return std::none_of(options.columns.begin(), options.columns.end(),
                        [](const std::string &c) { return c.empty(); });
}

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

    Expected<Columns> choice = Columns{{0, 1, 2}, 1, options.sigma_si, Unit::siemens_per_metre};
    if (chooses_columns(options)) choice = chosen_columns(options, layout, file);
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
    DecimalSign first_comma, first_point;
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
                    std::string(quantity[q]) + ": '" + printable(field) + "' is not a number");
            if (number.kind == Number::Kind::out_of_range)
                return fail(line.number, columns.index[q] + 1,
                            std::string(quantity[q]) + ": '" + printable(field) +
                                "' is beyond the range of a double");
            if (!std::isfinite(number.value))
                return fail(line.number, columns.index[q] + 1,
                            std::string(quantity[q]) + " is not finite: " + printable(field));
            if (dialect.decimal_comma) {
                // "1,000" beside "2.5" is a thousands separator, "1.500" beside
                // "2,5" one too: with both signs, no field is read for sure
                const bool comma = field.find(',') != std::string_view::npos,
                           point = field.find('.') != std::string_view::npos;
                DecimalSign &mine = comma ? first_comma : first_point;
                const DecimalSign &other = comma ? first_point : first_comma;
                if ((comma || point) && mine.line == 0)
                    mine = {line.number, columns.index[q] + 1, field};
                if ((comma || point) && other.line != 0)
                    return fail(line.number, columns.index[q] + 1,
                                std::string(quantity[q]) + ": '" + printable(field) + "' has a " +
                                    (comma ? "comma" : "point") + ", '" + printable(other.field) +
                                    "' (" + std::to_string(other.line) + ":" +
                                    std::to_string(other.column) + ") a " +
                                    (comma ? "point" : "comma") +
                                    ": a thousands separator? Write the numbers with one "
                                    "decimal sign");
            }
            value[q] = number.value;
        }
        const std::string_view f_field = fields[columns.index[0]];
        if (!(value[0] > 0))
            return fail(line.number, columns.index[0] + 1,
                        "frequency must be positive, not " + printable(f_field));
        if (columns.hertz_per_unit != 1) {
            // by the exact power of ten: a product, or for mHz a quotient
            value[0] = columns.hertz_per_unit > 1 ? value[0] * columns.hertz_per_unit
                                                  : value[0] / (1 / columns.hertz_per_unit);
            if (!(std::isfinite(value[0]) && value[0] > 0))
                return fail(
                    line.number, columns.index[0] + 1,
                    "frequency " + printable(f_field) + " is beyond the range of a double in Hz");
        }
        if (columns.sigma) {
            const double per_cm = columns.sigma_unit == Unit::siemens_per_cm
                                      ? value[2]
                                      : per_cm_from_per_metre(value[2]);
            // a large conductivity at a tiny frequency gives more than a double holds
            value[2] = loss_from_conductivity(per_cm, value[0]);
            if (!std::isfinite(value[2]))
                return fail(line.number, columns.index[2] + 1,
                            "sigma_real " + printable(fields[columns.index[2]]) + " " +
                                unit_symbol(columns.sigma_unit) + " at " + printable(f_field) +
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
