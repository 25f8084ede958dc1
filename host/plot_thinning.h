// How many of a series' points a plot draws: a budget per panel shared
// among the spectra, and the points spread evenly within it.
#pragma once

#include <cstddef>
#include <vector>

namespace zavo_host::plotting {

// At most this many markers and line vertices per panel, over all spectra:
// enough for the eye, small enough that a vector file of any series or of a
// spectrum of millions of points stays a few megabytes.
inline constexpr std::size_t kMarkerBudget = 4000, kLineBudget = 20000;
inline constexpr std::size_t kMostMarkers = 2000, kFewestMarkers = 20;
inline constexpr std::size_t kMostLine = 1000, kFewestLine = 60;

// The indices drawn of `n` points: all, or `cap` spread evenly over them.
std::vector<std::size_t> thinned(std::size_t n, std::size_t cap);

// A spectrum's share of `budget` among `spectra`, from `least` to `most`.
std::size_t share(std::size_t budget, std::size_t spectra, std::size_t least, std::size_t most);

}  // namespace zavo_host::plotting
