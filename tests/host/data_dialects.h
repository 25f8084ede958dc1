// The same numbers in each dialect of data file the reader accepts, which
// must all read back to the same bits: for the reader's tests and its fuzzer.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "csv_writer.h"
#include "data_file.h"

namespace zavo_test {

// The host's own CSV of a spectrum.
inline std::string spectrum_csv(const zavo_host::Spectrum &s) {
    std::ostringstream out;
    zavo_host::write_spectrum_csv(out, s);
    return out.str();
}

// A double at full precision, its decimal point a comma if asked.
inline std::string number_text(double v, bool decimal_comma = false) {
    // At its longest "%.17g" gives 24 characters (sign, 17 digits, point, e-308), so 40 hold any
    // double. Fewer than 17 digits would not bring every double back to the same bits.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    // 0.5 becomes 0,5. The dialects that ask for this separate their fields with a semicolon or a
    // tab, since a comma would then be ambiguous.
    if (decimal_comma)
        for (char &c : s)
            if (c == '.') c = ',';
    return s;
}

// UTF-8 text as UTF-16 with a byte-order mark.
inline std::string utf16(std::string_view utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    // Takes one 16-bit unit. The strings are built from a list of chars, so a zero byte is kept:
    // 'f' is 66 00 in little-endian order.
    auto unit = [&](unsigned u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        // The six payload bits of the byte k places after the lead. The text must be well-formed
        // UTF-8, because the bytes a lead announces are read without a look at the length.
        const auto b = [&](std::size_t k) {
            return static_cast<unsigned char>(utf8[i + k]) & 0x3Fu;
        };
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        unsigned cp = lead;
        std::size_t n = 1;
        // The largest lead is tested first, as each test would also match the longer sequences.
        // The prime in the headers, E2 80 B2, gives 2 << 12 | 0 << 6 | 0x32 = 0x2032 with n = 3.
        if (lead >= 0xF0) cp = ((lead & 0x07u) << 18) | (b(1) << 12) | (b(2) << 6) | b(3), n = 4;
        else if (lead >= 0xE0) cp = ((lead & 0x0Fu) << 12) | (b(1) << 6) | b(2), n = 3;
        else if (lead >= 0xC0) cp = ((lead & 0x1Fu) << 6) | b(1), n = 2;
        i += n;
        // Code points past 16 bits need a surrogate pair: 0x1F600 leaves 0xF600, whose upper ten
        // bits give D83D and lower ten DE00.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// A dialect's name and its writer. The writer is a plain function pointer, so the lambdas in the
// table must not capture anything.
struct DataDialect {
    const char *name;
    std::string (*write)(const zavo_host::Spectrum &);
};

namespace dialect_detail {

// Header, rows of three fields in the order `order` (0 frequency, 1 eps', 2 eps''), line end.
inline std::string rows(const zavo_host::Spectrum &s, const std::string &head,
                        const char *delimiter, bool decimal_comma, const char *end,
                        const int order[3] = nullptr, const char *after = "") {
    static const int kPlain[3] = {0, 1, 2};
    if (order == nullptr) order = kPlain;
    std::string out = head;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double v[3] = {s.frequency[i], s.eps_real[i], s.eps_imag[i]};
        // order[k] is the value that goes into column k, and the delimiter stands only between
        // fields; `after` adds whatever follows the last one.
        for (int k = 0; k < 3; ++k)
            out += (k ? delimiter : "") + number_text(v[order[k]], decimal_comma);
        out += after;
        out += end;
    }
    return out;
}

}  // namespace dialect_detail

// Every dialect the reader accepts, each writing the same numbers.
inline const std::vector<DataDialect> &data_dialects() {
    using dialect_detail::rows;
    // Columns eps'', frequency, eps'. It is static so that a lambda without captures can still use
    // it.
    static const int kReordered[3] = {2, 0, 1};
    static const std::vector<DataDialect> dialects = {
        {"comma", [](const zavo_host::Spectrum &s) { return spectrum_csv(s); }},
        {"semicolon_decimal_comma",
         [](const zavo_host::Spectrum &s) {
             return rows(s, "Frequenz [Hz];ε′;ε″\n", ";", true, "\n");
         }},
        {"tab_decimal_comma_crlf",
         [](const zavo_host::Spectrum &s) {
             return rows(s, "freq (Hz)\teps'\teps''\r\n", "\t", true, "\r\n");
         }},
        {"whitespace",
         [](const zavo_host::Spectrum &s) {
             // The header pads its names with differing runs of blanks and the rows use three, so
             // a run has to count as one separator.
             return rows(s, "  f (Hz)    e'     e''\n", "   ", false, "\n");
         }},
        {"sep_line",
         [](const zavo_host::Spectrum &s) {
             return rows(s, "sep=;\nfrequency;eps_real;eps_imag\n", ";", true, "\n");
         }},
        {"preamble_and_units_row",
         [](const zavo_host::Spectrum &s) {
             // The preamble lines hold commas too, so a comma alone does not mark the header; a
             // units row then stands between the header and the numbers.
             return rows(s,
                         "Instrument: bridge 7, serial 1234\nDate: 2026-12-24, 10:00\n\n"
                         "Frequency,Eps',Eps''\n[Hz],[-],[-]\n",
                         ",", false, "\n");
         }},
        {"trailing_empty_fields",
         [](const zavo_host::Spectrum &s) {
             // Every row has two empty fields at its end, five in all like the header, and two
             // rows of nothing but commas close the file.
             return rows(s, "f,eps',eps'',,\n", ",", false, "\n", nullptr, ",,") + ",,,,\n,,,,\n";
         }},
        {"cr_line_ends",
         [](const zavo_host::Spectrum &s) {
             // No line feed occurs anywhere: a reader that splits at "\n" alone would take the
             // whole file for one comment line.
             return rows(s, "# exported\rfrequency,eps',eps''\r", ",", false, "\r");
         }},
        {"utf16le",
         [](const zavo_host::Spectrum &s) {
             return utf16(rows(s, "f [Hz]\tε′\tε″\r\n", "\t", true, "\r\n"), true);
         }},
        {"utf16be",
         [](const zavo_host::Spectrum &s) {
             return utf16(rows(s, "frequency;eps';loss\n", ";", false, "\n"), false);
         }},
        {"columns_by_name",
         [](const zavo_host::Spectrum &s) {
             // The header must name its columns in the order of kReordered, or the values would
             // land under the wrong names.
             return rows(s, "eps_imag,frequency_hz,eps_real\n", ",", false, "\n", kReordered);
         }},
        {"quoted_bom",
         [](const zavo_host::Spectrum &s) {
             // Written by hand because rows() does not quote. A space follows each comma of a data
             // row, so the opening quote is not the first character of its field.
             std::string out = "\xEF\xBB\xBF\"frequency (Hz)\",\"epsilon'\",\"epsilon''\"\n";
             for (std::size_t i = 0; i < s.size(); ++i)
                 out += "\"" + number_text(s.frequency[i]) + "\", \"" + number_text(s.eps_real[i]) +
                        "\", \"" + number_text(s.eps_imag[i]) + "\"\n";
             return out;
         }},
    };
    return dialects;
}

}  // namespace zavo_test
