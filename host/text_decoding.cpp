#include "text_decoding.h"

#include <cstdint>
#include <cstdio>

namespace zavo_host {
namespace {

// Does not check for surrogates; decode_text has paired or rejected them before. U+00E9 becomes C3
// A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
void append_utf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The 1-based line that the byte at `offset` of `text` is on.
std::size_t line_of(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t start = 0;; ++line) {
        const LineEnd e = next_line(text, start);
        // The second test stops at the last line, where next_line returns a next beyond the text;
        // it also covers an offset equal to the text's size.
        if (offset < e.next || e.next > text.size()) return line;
        start = e.next;
    }
}

// The length of the well-formed UTF-8 character at the start of `s`, or 0.
std::size_t utf8_length(std::string_view s) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(0);
    // s must not be empty. Leads 80 to BF are continuation bytes, and C0 and C1 could only begin
    // overlong two-byte forms, so they count as malformed.
    std::size_t n = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    // overlong three- and four-byte forms, surrogates, beyond U+10FFFF
    if (n == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))) return 0;
    if (n == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))) return 0;
    return n;
}

}  // namespace

LineEnd next_line(std::string_view text, std::size_t start) {
    // a plain scan: find_first_of searches the set for every byte
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    if (end >= text.size()) return {text.size(), text.size() + 1};
    // CRLF is one line end
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return {end, end + 2};
    return {end, end + 1};
}

std::string printable(std::string_view s, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::string piece;
        const std::size_t n = utf8_length(s.substr(i));
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (n == 0 || c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            piece = hex;
            // Only one byte is skipped, so a well-formed character right after a malformed byte is
            // still recognised.
            i += 1;
        } else {
            piece = std::string(s.substr(i, n));
            i += n;
        }
        // A piece goes in whole or not at all, and the dots come on top of the limit: "abcde" with
        // limit 4 gives "abcd...".
        if (out.size() + piece.size() > limit) return out + "...";
        out += piece;
    }
    return out;
}

bool is_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

Expected<std::string> decode_text(std::string_view bytes, const std::string &file) {
    const std::string_view utf8_bom = "\xEF\xBB\xBF";
    if (bytes.substr(0, utf8_bom.size()) == utf8_bom) bytes.remove_prefix(utf8_bom.size());

    std::string text;
    const bool little = bytes.substr(0, 2) == "\xFF\xFE", big = bytes.substr(0, 2) == "\xFE\xFF";
    if (little || big) {
        bytes.remove_prefix(2);
        // An even count keeps the second byte that unit reads inside the text.
        if (bytes.size() % 2 != 0)
            return InputError{
                file, 0, 0, "UTF-16 (by its byte-order mark) with an odd number of bytes after it"};
        const auto unit = [&](std::size_t k) {
            const auto b0 = static_cast<unsigned char>(bytes[k]),
                       b1 = static_cast<unsigned char>(bytes[k + 1]);
            return static_cast<char32_t>(little ? b0 | (b1 << 8) : (b0 << 8) | b1);
        };
        text.reserve(bytes.size());
        for (std::size_t k = 0; k < bytes.size(); k += 2) {
            char32_t cp = unit(k);
            // a high surrogate followed by a low one is one code point above U+FFFF
            if (cp >= 0xD800 && cp <= 0xDBFF && k + 2 < bytes.size() && unit(k + 2) >= 0xDC00 &&
                unit(k + 2) <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of k
                // then passes over the low surrogate.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(k + 2) - 0xDC00);
                k += 2;
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                return InputError{file, line_of(text, text.size()), 0,
                                  "UTF-16: an unpaired surrogate"};
            }
            append_utf8(text, cp);
        }
    } else {
        text = std::string(bytes);
    }

    // Runs on the converted text, so a U+0000 in marked UTF-16 is refused too.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        return InputError{file, line_of(text, nul), 0,
                          "a NUL byte, which no text file holds: UTF-16 without a byte-order mark? "
                          "(save it as UTF-8, or UTF-16 with a byte-order mark)"};
    return text;
}

}  // namespace zavo_host
