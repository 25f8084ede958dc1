// Numbers and columns in the host's text: a value through a printf format,
// and text padded to a width counted in the columns a terminal shows it in.
#pragma once

#include <cstddef>
#include <string>

namespace zavo_host {

// `value` through the printf format `fmt`.
std::string format_number(const char *fmt, double value);

// The columns a terminal shows UTF-8 `text` in: two for a wide East Asian
// character, none for a combining mark (a decomposed "é" is two code points
// in one column), one for any other character, a control character or a
// byte that is not UTF-8 (wcwidth of the C.UTF-8 locale; without that
// locale, one a code point).
std::size_t columns_shown(const std::string &text);

// `value` in the fewest digits that read back as the same double (a NaN
// as "nan" whatever its sign bit).
std::string shortest_number(double value);

// `text` padded with spaces to `width` columns shown.
std::string pad(const std::string &text, std::size_t width);

}  // namespace zavo_host
