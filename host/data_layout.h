// Where the parts of a data file are: an optional "sep=X" line, a preamble,
// the header and a units row under it, then the data from the first row
// whose first field is a number; and how the rows are written (the
// separator, a decimal comma).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "delimited_text.h"
#include "errors.h"

namespace zavo_host {

// Where the parts of a file are: the data from line `data` on, the header
// and units row before it, and how the rows are written.
struct Layout {
    std::size_t data = 0;  // the first data row, among the content lines
    Dialect dialect;
    const Line *header = nullptr;
    std::vector<std::string> names, units;  // the header's fields and the units row's
};

// The layout of a file's content lines (at least one); `file` for messages.
Expected<Layout> find_layout(const std::vector<Line> &lines, const std::string &file);

}  // namespace zavo_host
