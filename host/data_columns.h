// Which columns of a data file hold the frequency, eps' and eps'' (or
// sigma'), and in what units: as --columns gives them, or as the header
// names them (column_names.h), or by their places where that is safe.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "column_names.h"
#include "data_file.h"
#include "data_layout.h"
#include "errors.h"

namespace zavo_host {

// Which field holds each quantity, and in what unit.
struct Columns {
    std::array<std::size_t, 3> index{};  // 0-based
    double hertz_per_unit = 1;
    bool sigma = false;  // the third is the real conductivity
    Unit sigma_unit = Unit::siemens_per_metre;
};

// The columns --columns gives, by number or header name.
Expected<Columns> chosen_columns(const DataOptions &options, const Layout &layout,
                                 const std::string &file);

// The columns the header names (column_names.h), or by their places where
// that is safe.
Expected<Columns> named_columns(const DataOptions &options, const Layout &layout,
                                const std::vector<std::string_view> &first_row,
                                const std::string &file);

}  // namespace zavo_host
