/*
 * Prepares names for PLplot text: doubles its escape character, elides long names, and splits a
 * series' names into a common pattern and the parts that differ. Cut a name before escaping it, or
 * the cut could split a doubled '#'.
 */
#include "plot_labels.h"

#include <cctype>

#include "names.h"

namespace zavo_host::plotting {

std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '#') out += '#';
        out += c;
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
