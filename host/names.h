// ASCII spellings of the plug-in's UTF-8 parameter names, so that a name
// such as "αdrc1" can be typed as "alphadrc1" and "ε∞" as "epsinf".
#pragma once

#include <string>
#include <string_view>

namespace zavo_host {

// Each Greek letter becomes its English name ("α" -> "alpha", "Δ" ->
// "Delta"), except ε, which becomes "eps"; "∞" becomes "inf" and "′" an apostrophe; any other
// non-ASCII character becomes "u" and its code point in hex.  ASCII passes unchanged.
std::string ascii_spelling(std::string_view utf8);

// The number of characters (code points) of a UTF-8 string, for aligning
// columns in text output.
std::size_t display_width(std::string_view utf8);

// The Levenshtein distance between two UTF-8 strings, counted in code
// points, ASCII letters compared without case; `limit` and more is reported
// as `limit`, and a string longer than the other by `limit` costs nothing
// to compare.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit);

}  // namespace zavo_host
