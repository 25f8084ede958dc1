// A spectrum as a data file the reader takes: a header and every number at
// full precision, so that it reads back bit for bit.
#pragma once

#include <cstdio>
#include <string>

#include "data_file.h"

namespace zavo_test {

inline std::string spectrum_csv(const zavo_host::Spectrum &s) {
    std::string out = "frequency_hz,eps_real,eps_imag\n";
    char row[96];
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::snprintf(row, sizeof row, "%.17g,%.17g,%.17g\n", s.frequency[i], s.eps_real[i], s.eps_imag[i]);
        out += row;
    }
    return out;
}

}  // namespace zavo_test
