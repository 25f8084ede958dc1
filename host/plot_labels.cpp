#include "plot_labels.h"

#include <cctype>

#include "names.h"

namespace zavo_host::plotting {

namespace {

// The length of the UTF-8 sequence at text[at], 0 if it is not one (a
// stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF
// or cut short).
std::size_t sequence_at(const std::string &text, std::size_t at) {
    const auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) lo = 0xA0;  // overlong, below U+0800
        if (lead == 0xED) hi = 0x9F;  // a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) lo = 0x90;  // overlong, below U+10000
        if (lead == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string escaped(const std::string &text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = sequence_at(text, at);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++at;
            continue;
        }
        if (text[at] == '#') out += '#';
        out.append(text, at, n);
        at += n;
    }
    return out;
}

std::string shortened(const std::string &name, std::size_t width) {
    if (display_width(name) <= width) return name;
    // cut at code-point boundaries: UTF-8 continuation bytes are 10xxxxxx
    auto prefix_of = [&](std::size_t chars) {
        std::size_t at = 0, seen = 0;
        while (at < name.size() && seen < chars) {
            ++at;
            while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
            ++seen;
        }
        return at;
    };
    // The ellipsis takes one character: width 24 keeps 11 in front and 12 behind. `width` must be
    // at least 1, as the subtraction is unsigned.
    const std::size_t total = display_width(name), head = (width - 1) / 2, tail = width - 1 - head;
    return name.substr(0, prefix_of(head)) + "…" + name.substr(prefix_of(total - tail));
}

SeriesNames series_names(const std::vector<std::string> &names) {
    SeriesNames out{"", names};
    if (names.size() < 2) return out;
    std::size_t prefix = names.front().size(), suffix = names.front().size();
    for (const std::string &n : names) {
        const std::string &f = names.front();
        std::size_t p = 0;
        while (p < prefix && p < n.size() && n[p] == f[p]) ++p;
        prefix = p;
        std::size_t s = 0;
        while (s < suffix && s < n.size() && n[n.size() - 1 - s] == f[f.size() - 1 - s]) ++s;
        suffix = s;
    }
    // a cut inside a word, a number or a UTF-8 sequence moves out of it
    auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80) != 0;
    };
    // For run_250_K.csv and run_255_K.csv the shared prefix run_25 shrinks to run_ and the suffix
    // stays _K.csv, leaving 250 and 255. Checking the first name is enough, since these bytes are
    // common to all.
    const std::string &f = names.front();
    while (prefix > 0 && word(f[prefix - 1])) --prefix;
    while (suffix > 0 && word(f[f.size() - suffix])) --suffix;
    std::vector<std::string> parts;
    for (const std::string &n : names) {
        // Two equal names x.csv end here: prefix 2 and suffix 4 exceed the 5 characters, so the
        // full names stay.
        if (prefix + suffix >= n.size()) return out;  // a name would vanish
        parts.push_back(n.substr(prefix, n.size() - prefix - suffix));
    }
    if (prefix + suffix == 0) return out;
    return {f.substr(0, prefix) + "*" + f.substr(f.size() - suffix), parts};
}

}  // namespace zavo_host::plotting
