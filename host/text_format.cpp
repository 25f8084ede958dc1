#include "text_format.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "names.h"

namespace zavo_host {

std::string format_number(const char *fmt, double value) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

std::size_t columns_shown(const std::string &text) {
    // ASCII, every byte a column, is most of what is laid out: the
    // locale's tables only for the rest
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (std::all_of(text.begin(), text.end(), ascii)) return text.size();
    // the program runs in the C locale whatever the user's is; the widths
    // are the C.UTF-8 locale's, on this thread only for the while
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 == static_cast<locale_t>(0)) return display_width(text);
    const locale_t before = uselocale(utf8);
    std::mbstate_t state{};
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (ascii(text[i]) && std::mbsinit(&state)) {
            ++columns;
            ++i;
            continue;
        }
        wchar_t c;
        std::size_t length = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            // a byte that is not UTF-8 shows as a replacement character
            state = std::mbstate_t{};
            length = 1;
            c = L'\uFFFD';
        } else if (length == 0) {
            length = 1;  // a NUL byte
        }
        const int width = wcwidth(c);
        columns += width < 0 ? 1 : static_cast<std::size_t>(width);
        i += length;
    }
    uselocale(before);
    return columns;
}

std::string shortest_number(double value) {
    if (std::isnan(value)) return "nan";
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::string pad(const std::string &text, std::size_t width) {
    const std::size_t shown = columns_shown(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

}  // namespace zavo_host
