// The texts of a plot: PLplot's escapes, numbers as labels, names cut to a
// legend's width, and a series' names told apart by the part that differs.
#pragma once

#include <string>
#include <vector>

namespace zavo_host::plotting {

// A text as PLplot takes it: '#', its escape character, doubled, and
// U+FFFD for each byte that is not UTF-8 (a file name of other bytes, which
// Linux allows), as PLplot refuses such a text and draws nothing of it.
std::string escaped(const std::string &text);

// A legend's name: at most `width` characters, the middle elided.
std::string shortened(const std::string &name, std::size_t width);

// The names of a series told apart: what all share before and after the
// part that differs, cut where a word or number ends, as one pattern
// ("run_*_K.csv"), and each name's own part ("250", "255", ...).
struct SeriesNames {
    std::string pattern;             // "" if the names share nothing worth saying
    std::vector<std::string> parts;  // the names themselves then
};

SeriesNames series_names(const std::vector<std::string> &names);

}  // namespace zavo_host::plotting
