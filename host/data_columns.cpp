#include "data_columns.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

#include "text_decoding.h"

namespace zavo_host {
namespace {

// Indexed like Columns::index, so the order must stay frequency, eps', eps''.
const char *const kQuantityLabel[3] = {"frequency", "eps'", "eps''"};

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

std::string ask_for_columns(const DataOptions::Names &names) {
    return "choose the columns with " + names.columns_given + " (numbers from 1 or header names)";
}

// What each header field names, its unit from the name or else from the
// units row under it.
std::vector<ColumnName> header_meanings(const Layout &layout) {
    std::vector<ColumnName> meaning;
    for (std::size_t c = 0; c < layout.names.size(); ++c) {
        meaning.push_back(classify_column(layout.names[c]));
        if (meaning.back().unit == Unit::none && c < layout.units.size())
            meaning.back().unit = parse_unit(layout.units[c]);
    }
    return meaning;
}

// The frequency's unit, by the header's word on column `at` (none: Hz).  A
// unit the host does not know is an error where the header names the
// frequency, and left as Hz on a column taken by its place or by --columns.
std::optional<InputError> take_frequency_unit(Columns &columns, std::size_t at,
                                              const std::vector<ColumnName> &meaning,
                                              const Layout &layout, bool named,
                                              const std::string &file) {
    if (at >= meaning.size() || (meaning[at].unit == Unit::unknown && !named)) return std::nullopt;
    columns.hertz_per_unit = hertz_per(meaning[at].unit);
    if (columns.hertz_per_unit != 0) return std::nullopt;
    return InputError{file, layout.header->number, at + 1,
                      "column " + std::to_string(at + 1) + " ('" + printable(layout.names[at]) +
                          "'): not a unit of frequency (Hz, kHz, MHz, GHz)"};
}

// The conductivity's unit, by the header's word on column `at`: S/m or
// S/cm; none is S/m only as --sigma-si says.  `chosen`: the columns are
// --columns', which read a third column without --sigma-si as eps''.
std::optional<InputError> take_conductivity_unit(Columns &columns, std::size_t at,
                                                 const std::vector<ColumnName> &meaning,
                                                 const Layout &layout, bool sigma_si, bool chosen,
                                                 const DataOptions::Names &option,
                                                 const std::string &file) {
    const Unit u = at < meaning.size() ? meaning[at].unit : Unit::none;
    auto fail = [&](std::string message) {
        return InputError{file, layout.header->number, at + 1,
                          "column " + std::to_string(at + 1) + " ('" + printable(layout.names[at]) +
                              "')" + std::move(message)};
    };
    if (u == Unit::siemens_per_cm && sigma_si)
        return fail(" is in S/cm, but " + option.sigma_si + " reads S/m: leave " + option.sigma_si +
                    (chosen ? " and " + option.columns + " out, for the header's names to choose"
                            : std::string(" out")));
    if (u == Unit::none && !sigma_si)
        return fail(
            " holds a conductivity without a unit: name it (S/m or S/cm) in the header or a "
            "units row, or give " +
            option.sigma_si + " for S/m");
    if (u != Unit::none && u != Unit::siemens_per_metre && u != Unit::siemens_per_cm)
        return fail(std::string(": '") + unit_symbol(u) +
                    "' is not a unit of conductivity (S/m, S/cm)");
    columns.sigma_unit = u == Unit::siemens_per_cm ? Unit::siemens_per_cm : Unit::siemens_per_metre;
    return std::nullopt;
}

}  // namespace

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
                "column '" + printable(wanted) + "' is named, but the file has no header row"};
        std::size_t found = 0;
        while (found < names.size() && names[found] != wanted) ++found;
        if (found == names.size())
            return InputError{file, layout.header->number, 0,
                              "no column named '" + printable(wanted) + "' in the header"};
        columns.index[q] = found;
    }
    // one column read as two quantities would fit a spectrum that is not there
    for (int q = 1; q < 3; ++q)
        for (int r = 0; r < q; ++r)
            if (columns.index[q] == columns.index[r])
                return InputError{file, 0, 0,
                                  std::string("the columns chosen read ") + kQuantityLabel[r] +
                                      " and " + kQuantityLabel[q] + " from one column, " +
                                      std::to_string(columns.index[q] + 1)};
    if (layout.header == nullptr) return columns;
    // the header's units hold for the columns chosen as for those it names: a
    // column in kHz is read in kHz, and --sigma-si's S/m must not be S/cm
    const std::vector<ColumnName> meaning = header_meanings(layout);
    if (std::optional<InputError> e =
            take_frequency_unit(columns, columns.index[0], meaning, layout, false, file))
        return *e;
    if (columns.sigma)
        if (std::optional<InputError> e = take_conductivity_unit(
                columns, columns.index[2], meaning, layout, true, true, options.names, file))
            return *e;
    return columns;
}

// The columns the header names (column_names.h), or by their places where
// that is safe.
Expected<Columns> named_columns(const DataOptions &options, const Layout &layout,
                                const std::vector<std::string_view> &first_row,
                                const std::string &file) {
    const std::vector<std::string> &names = layout.names;
    const Line *header = layout.header;
    auto fail = [&](std::size_t line, std::size_t column, std::string message) {
        return InputError{file, line, column, std::move(message)};
    };
    Columns columns;
    columns.sigma = options.sigma_si;
    const std::vector<ColumnName> meaning = header_meanings(layout);
    auto named_column = [&](Quantity q, std::size_t &at) -> std::optional<InputError> {
        at = names.size();
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (meaning[c].quantity != q) continue;
            if (at != names.size())
                return fail(header->number, c + 1,
                            "columns " + std::to_string(at + 1) + " ('" + printable(names[at]) +
                                "') and " + std::to_string(c + 1) + " ('" + printable(names[c]) +
                                "') both hold " + quantity_label(q) + ": " +
                                ask_for_columns(options.names));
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
                        options.names.sigma_si +
                            " reads a conductivity, but the header names none, and column " +
                            std::to_string(at[2] + 1) + " ('" + printable(names[at[2]]) +
                            "') holds eps''");
        }
    } else if (at[2] != none) {
        found[2] = at[2];
    } else if (sigma_at != none) {
        found[2] = sigma_at;
        columns.sigma = true;
    }
    if (columns.sigma && found[2] != none)
        if (std::optional<InputError> e = take_conductivity_unit(
                columns, found[2], meaning, layout, options.sigma_si, false, options.names, file))
            return *e;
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
                            std::to_string(width) + " columns: " + ask_for_columns(options.names));
        if (q < names.size() && meaning[q].quantity != Quantity::unknown)
            return fail(header->number, q + 1,
                        "column " + std::to_string(q + 1) + " ('" + printable(names[q]) +
                            "') holds " + quantity_label(meaning[q].quantity) + ", not " + what +
                            ": " + ask_for_columns(options.names));
        found[q] = q;
    }
    columns.index = found;
    // a unit holds on the frequency's column whether it is named or taken by its place
    if (std::optional<InputError> e =
            take_frequency_unit(columns, found[0], meaning, layout, at[0] != none, file))
        return *e;
    return columns;
}

}  // namespace zavo_host
