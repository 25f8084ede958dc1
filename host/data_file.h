// Reader of measured spectra: delimited text with one point per row, in the
// dialects instruments and spreadsheets write.
//
// Accepted: UTF-8 with or without a byte-order mark, UTF-16 with one; LF,
// CRLF or CR line ends; fields separated by commas, semicolons, tabs or runs
// of spaces (the first data row decides), a decimal comma with semicolons or
// tabs (a field read with a comma and one with a point are an error: one of
// them separates thousands); a first line "sep=X" naming the separator; lines of metadata before
// the header, a units row under it; blank lines, rows of empty fields, lines
// starting with '#', fields wrapped in double quotes (a separator within them
// is text).  The data start at the
// first row whose first field is a number.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

namespace zavo_host {

struct DataOptions {
    // Which columns hold the frequency (Hz), eps' and eps'' (or sigma'): each
    // a 1-based column number or a header field, all three given, or all
    // three empty for the columns the header names (column_names.h).  A
    // header that names none of them is read by place if the rows have at
    // most three columns, and is an error if they have more; a column whose
    // name says it holds something else is never taken by its place.  The
    // header's units hold for the columns chosen as for those it names.
    std::array<std::string, 3> columns{};
    // The third quantity is the real conductivity, in S/m unless its name or
    // unit says S/cm, converted to eps'' = sigma' / (omega eps0).  Without
    // this, a conductivity column is read when the header names one with its
    // unit and no eps'' column.
    bool sigma_si = false;
    // How the reader's messages name the two options above: as the command
    // line spells them, unless the caller gives its own (the Python module
    // names its keyword arguments).
    struct Names {
        std::string columns = "--columns";                // "leave ... and --columns out"
        std::string columns_given = "--columns F,E1,E2";  // "choose the columns with ..."
        std::string sigma_si = "--sigma-si";              // "give --sigma-si for S/m"
    } names;
};

// Whether `options` choose the columns (all three given); otherwise the
// header decides.
bool chooses_columns(const DataOptions &options);

// Why a column given empty is refused, where columns are given one by one.
inline constexpr const char *kEmptyColumn =
    "a column is a number from 1 or a header name, not empty";

struct Spectrum {
    std::string file;
    std::vector<double> frequency;  // Hz, positive and finite
    std::vector<double> eps_real;   // finite
    std::vector<double> eps_imag;   // finite
    std::vector<std::size_t> line;  // the source line of each point, 1-based

    std::size_t size() const { return frequency.size(); }
};

// Parses `bytes`, the whole content of the file named `file` (used only in
// messages).  Never throws on bad input; the error names line and column,
// the column counting fields from 1.
Expected<Spectrum> read_spectrum(std::string_view bytes, const std::string &file,
                                 const DataOptions &options = {});

}  // namespace zavo_host
