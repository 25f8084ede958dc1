/*
 * Handles UTF-8 names by code point: spells them in ASCII, measures how far apart two of them are,
 * and counts their width. The three public functions share one decoder, which moves forward at
 * least one byte per call, so their loops end on malformed input too.
 */
#include "names.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zavo_host {
namespace {

// Greek letters U+0391..U+03A9 and U+03B1..U+03C9, by offset from Alpha.
const char *const kGreek[] = {"Alpha",   "Beta", "Gamma", "Delta",  "Epsilon", "Zeta", "Eta",
                              "Theta",   "Iota", "Kappa", "Lambda", "Mu",      "Nu",   "Xi",
                              "Omicron", "Pi",   "Rho",   "",       "Sigma",   "Tau",  "Upsilon",
                              "Phi",     "Chi",  "Psi",   "Omega"};

// The code point at the start of `s`, advancing `i` past it; a malformed
// byte counts as one code point of its own value.
char32_t next_code_point(std::string_view s, std::size_t &i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 1;
    // A sequence cut off by the end of the text is read as a single byte, so nothing past the end
    // is touched.
    if (i + length > s.size()) length = 1;
    // The mask strips the length bits from the lead byte: for CE B1 it is 0x1F and leaves 0x0E,
    // and the next byte's six bits make that 0x3B1, alpha.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead byte is consumed; the byte that did not fit is decoded afresh by the
            // next call.
            length = 1;
            cp = lead;
            break;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return cp;
}

}  // namespace

std::string ascii_spelling(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = next_code_point(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= 0x391 && cp <= 0x3A9 && *kGreek[cp - 0x391]) {
            out += kGreek[cp - 0x391];
        } else if (cp >= 0x3B1 && cp <= 0x3C9) {
            // final sigma U+03C2 reads as sigma
            // epsilon is written the way the field abbreviates it
            std::string name =
                cp == 0x3B5 ? "Eps" : kGreek[cp == 0x3C2 ? 0x3C3 - 0x3B1 : cp - 0x3B1];
            // The table holds capitalised names, so a small letter lowers the first character:
            // U+0394 gives "Delta", U+03B4 "delta".
            name[0] = static_cast<char>(name[0] - 'A' + 'a');
            out += name;
        } else if (cp == 0x3F5) {
            out += "eps";  // lunate epsilon
        } else if (cp == 0x221E) {
            out += "inf";
        } else if (cp == 0x2032) {
            out += '\'';
        } else {
            char hex[16];
            // Whatever has no spelling above stays distinguishable by its number: U+00B0 becomes
            // "u00B0".
            std::snprintf(hex, sizeof hex, "u%04X", static_cast<unsigned>(cp));
            out += hex;
        }
    }
    return out;
}

// The Levenshtein distance in code points, ignoring the case of ASCII letters, capped at `limit`:
// a result equal to `limit` means that far or farther.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
    // the first `limit` + max(|b|) code points decide whether the distance is below limit
    auto code_points = [](std::string_view s, std::size_t most) {
        std::u32string out;
        for (std::size_t i = 0; i < s.size() && out.size() <= most;) {
            char32_t cp = next_code_point(s, i);
            if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
            out += cp;
        }
        return out;
    };
    const std::u32string y = code_points(b, b.size());
    const std::u32string x = code_points(a, y.size() + limit);
    // The distance is at least the difference in length, so the table is skipped when that alone
    // reaches the limit: 7 against 4 code points with limit 3 returns 3.
    if (x.size() >= y.size() + limit || y.size() >= x.size() + limit) return limit;
    // Two rows are enough: row[j] is the distance from the first i - 1 code points of x to the
    // first j of y, and next is the same for i.
    std::vector<std::size_t> row(y.size() + 1), next(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        next[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j)
            next[j] = std::min(
                {row[j] + 1, next[j - 1] + 1, row[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
        row.swap(next);
    }
    return std::min(row[y.size()], limit);
}

// Counts one column per code point, so a two-byte Greek letter adds 1.
std::size_t display_width(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) next_code_point(utf8, i);
    return n;
}

}  // namespace zavo_host
