#include "data_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace zavo_host {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = trim(s.substr(1, s.size() - 2));
    return s;
}

std::vector<std::string_view> split(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find(delimiter, start);
        fields.push_back(unquote(line.substr(start, end - start)));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

struct Number {
    enum class Kind { number, out_of_range, not_a_number } kind = Kind::not_a_number;
    double value = 0;
};

// A whole field as a double; "nan" and "inf" parse (and are rejected later
// by the range checks with a clearer message).  A number written beyond the
// range of a double is still a number, not a header's name.
Number parse_number(std::string_view s) {
    Number n;
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return n;  // "+-1" has one sign too many
    }
    if (s.empty()) return n;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n.value);
    if (end != s.data() + s.size()) return n;
    if (ec == std::errc()) n.kind = Number::Kind::number;
    if (ec == std::errc::result_out_of_range) n.kind = Number::Kind::out_of_range;
    return n;
}

std::string shorten(std::string_view s) {
    constexpr std::size_t kMax = 40;
    return s.size() <= kMax ? std::string(s) : std::string(s.substr(0, kMax)) + "...";
}

struct Line {
    std::size_t number;
    std::string_view text;
};

// The lines that carry content, without blank and comment lines.
std::vector<Line> content_lines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        ++number;
        std::string_view text = trim(bytes.substr(start, end - start));
        if (!text.empty() && text.front() != '#') lines.push_back({number, text});
        start = end + 1;
    }
    return lines;
}

}  // namespace

Expected<Spectrum> read_spectrum(std::string_view bytes, const std::string &file,
                                 const DataOptions &options) {
    auto fail = [&](std::size_t line, std::size_t column, std::string message) {
        return InputError{file, line, column, std::move(message)};
    };
    const std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.substr(0, bom.size()) == bom) bytes.remove_prefix(bom.size());

    const std::vector<Line> lines = content_lines(bytes);
    if (lines.empty()) return fail(0, 0, "empty file: no data rows");

    const char delimiter = lines.front().text.find('\t') != std::string_view::npos ? '\t' : ',';
    const std::vector<std::string_view> first = split(lines.front().text, delimiter);
    const bool has_header = parse_number(first.front()).kind == Number::Kind::not_a_number;

    const char *const quantity[3] = {"frequency", "eps_real",
                                     options.sigma_si ? "sigma_real" : "eps_imag"};
    std::array<std::size_t, 3> column{};  // 0-based field index of each quantity
    for (int q = 0; q < 3; ++q) {
        const std::string &wanted = options.columns[q];
        std::size_t number = 0;
        auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
        if (ec == std::errc() && end == wanted.data() + wanted.size() && number >= 1) {
            column[q] = number - 1;
            continue;
        }
        if (!has_header)
            return fail(0, 0, "column '" + wanted + "' is named, but the file has no header row");
        std::size_t found = 0;
        while (found < first.size() && first[found] != wanted) ++found;
        if (found == first.size())
            return fail(lines.front().number, 0, "no column named '" + wanted + "' in the header");
        column[q] = found;
    }
    std::size_t needed = 0;
    for (std::size_t c : column) needed = std::max(needed, c + 1);

    Spectrum spectrum;
    spectrum.file = file;
    for (std::size_t i = has_header ? 1 : 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const std::vector<std::string_view> fields = split(line.text, delimiter);
        if (fields.size() < needed)
            return fail(line.number, fields.size() + 1,
                        "too few columns: " + std::to_string(fields.size()) + " found, " +
                            std::to_string(needed) + " needed");
        double value[3];
        for (int q = 0; q < 3; ++q) {
            std::string_view field = fields[column[q]];
            const Number number = parse_number(field);
            if (number.kind == Number::Kind::not_a_number)
                return fail(line.number, column[q] + 1,
                            std::string(quantity[q]) + ": '" + shorten(field) +
                                "' is not a number");
            if (number.kind == Number::Kind::out_of_range)
                return fail(line.number, column[q] + 1,
                            std::string(quantity[q]) + ": '" + shorten(field) +
                                "' is beyond the range of a double");
            if (!std::isfinite(number.value))
                return fail(line.number, column[q] + 1,
                            std::string(quantity[q]) + " is not finite: " + shorten(field));
            value[q] = number.value;
        }
        if (!(value[0] > 0))
            return fail(line.number, column[0] + 1,
                        "frequency must be positive, not " + shorten(fields[column[0]]));
        if (options.sigma_si) {
            // a large conductivity at a tiny frequency gives more than a double holds
            value[2] = value[2] / (kTwoPi * value[0] * kEpsilon0SI);
            if (!std::isfinite(value[2]))
                return fail(line.number, column[2] + 1,
                            "sigma_real " + shorten(fields[column[2]]) + " S/m at " +
                                shorten(fields[column[0]]) + " Hz gives no finite eps_imag");
        }
        spectrum.frequency.push_back(value[0]);
        spectrum.eps_real.push_back(value[1]);
        spectrum.eps_imag.push_back(value[2]);
        spectrum.line.push_back(line.number);
    }
    if (spectrum.size() == 0) return fail(0, 0, "no data rows, only a header");
    return spectrum;
}

}  // namespace zavo_host
