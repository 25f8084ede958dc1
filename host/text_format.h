// Numbers and columns in the host's text: a value through a printf format,
// and text padded to a width counted in the characters shown.
#pragma once

#include <cstddef>
#include <string>

namespace zavo_host {

// `value` through the printf format `fmt`.
std::string format_number(const char *fmt, double value);

// `text` padded with spaces to `width` characters shown.
std::string pad(const std::string &text, std::size_t width);

}  // namespace zavo_host
