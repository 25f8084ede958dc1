// The colours of a plot, as PLplot's cmap0 indices: the fixed ones, the
// element contributions' and one per spectrum of a series from viridis,
// whose used part is also cmap1, the colour bar's gradient.
#pragma once

#include <plplot.h>

#include <cstddef>

namespace zavo_host::plotting {

inline constexpr PLINT kWhite = 0, kBlack = 1, kGrey = 2, kShade = 3, kData = 4, kFit = 5;
inline constexpr PLINT kFirstContribution = 6, kContributionColours = 8;
inline constexpr PLINT kFirstFile = kFirstContribution + kContributionColours;

// Sets cmap0 for a plot of `spectra` spectra, and cmap1; before plinit.
void set_colours(std::size_t spectra);

}  // namespace zavo_host::plotting
