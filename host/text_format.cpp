/*
 * Formats numbers through a 64-byte buffer, which cuts longer results to 63 characters, and pads
 * by displayed width without ever shortening text.
 */
#include "text_format.h"

#include <cstdio>

#include "names.h"

namespace zavo_host {

std::string format_number(const char *fmt, double value) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

std::string pad(const std::string &text, std::size_t width) {
    const std::size_t shown = display_width(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

}  // namespace zavo_host
