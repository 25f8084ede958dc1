// A field of a data row as a number.
#pragma once

#include <string_view>

namespace zavo_host {

struct Number {
    enum class Kind { number, out_of_range, not_a_number } kind = Kind::not_a_number;
    double value = 0;
};

// A whole field as a double; "nan" and "inf" parse (and are rejected later
// by the range checks with a clearer message).  A number written beyond the
// range of a double is still a number, not a header's name.  With a decimal
// comma, a field holding both a comma and a point is no number.
Number parse_number(std::string_view s, bool decimal_comma = false);

// Whether `s` is a number (with a decimal point), as the first field of a
// data row is.
bool is_number(std::string_view s);

}  // namespace zavo_host
