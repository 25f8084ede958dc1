/*
 * Prepares a whole text field for std::from_chars and classes the outcome by how much of it was
 * consumed before looking at the error code.
 */
#include "number_field.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace zavo_host {

Number parse_number(std::string_view s, bool decimal_comma) {
    Number n;
    std::string with_point;
    if (decimal_comma && s.find(',') != std::string_view::npos) {
        if (s.find('.') != std::string_view::npos) return n;
        with_point = std::string(s);
        // With two commas, "1,2,3" becomes "1.2.3", where from_chars stops at the second point, so
        // the field is refused below.
        std::replace(with_point.begin(), with_point.end(), ',', '.');
        s = with_point;
    }
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return n;  // "+-1" has one sign too many
    }
    if (s.empty()) return n;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n.value);
    // Tested before ec, so that "1e999" is out of range but "1e999x" is no number.
    if (end != s.data() + s.size()) return n;
    if (ec == std::errc()) n.kind = Number::Kind::number;
    if (ec == std::errc::result_out_of_range) n.kind = Number::Kind::out_of_range;
    return n;
}

bool is_number(std::string_view s) { return parse_number(s).kind != Number::Kind::not_a_number; }

}  // namespace zavo_host
