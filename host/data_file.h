// Reader of measured spectra: CSV or TSV text with one point per row.
//
// Accepted: UTF-8 with or without a byte-order mark, LF or CRLF line ends,
// comma- or tab-separated fields (the first row decides), an optional header
// row (recognised by a first field that is not a number), blank lines and
// lines starting with '#'.  Fields may be wrapped in double quotes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

namespace zavo_host {

// The vacuum permittivity in F/m, for conductivities given in S/m.
inline constexpr double kEpsilon0SI = 8.8541878128e-12;

struct DataOptions {
    // Which columns hold the frequency (Hz), eps' and eps'' (or sigma'):
    // each a 1-based column number or a header name.
    std::array<std::string, 3> columns{"1", "2", "3"};
    // The third column is the real conductivity in S/m; it is converted to
    // eps'' = sigma' / (2 pi f eps0).
    bool sigma_si = false;
};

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
