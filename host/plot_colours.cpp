#include "plot_colours.h"

#include <algorithm>
#include <cmath>

namespace zavo_host::plotting {
namespace {

// Viridis at nine evenly spaced points; a series uses the first 85 % of it,
// leaving out the pale yellow end, which is hard to see on white.
constexpr double kViridis[9][3] = {{0x44, 0x01, 0x54}, {0x47, 0x2D, 0x7B}, {0x3B, 0x52, 0x8B},
                                   {0x2C, 0x72, 0x8E}, {0x21, 0x90, 0x8C}, {0x27, 0xAD, 0x81},
                                   {0x5D, 0xC8, 0x63}, {0xAA, 0xDC, 0x32}, {0xFD, 0xE7, 0x25}};
constexpr double kViridisUsed = 0.85;

void viridis(double t, PLINT rgb[3]) {
    const double x = std::clamp(t, 0.0, 1.0) * 8;
    const int k = std::min(7, static_cast<int>(x));
    const double w = x - k;
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<PLINT>(std::lround((1 - w) * kViridis[k][c] + w * kViridis[k + 1][c]));
}

// The colour of spectrum i of n.
double series_position(std::size_t i, std::size_t n) {
    return n < 2 ? 0.0 : kViridisUsed * static_cast<double>(i) / static_cast<double>(n - 1);
}

}  // namespace

void set_colours(std::size_t spectra) {
    plscmap0n(kFirstFile + static_cast<PLINT>(spectra));
    plscol0(kWhite, 255, 255, 255);
    plscol0(kBlack, 0, 0, 0);
    plscol0(kGrey, 110, 110, 110);
    plscol0(kShade, 232, 232, 232);
    plscol0(kData, 31, 90, 180);
    plscol0(kFit, 200, 40, 30);
    // the element contributions: Okabe and Ito's colours, distinct for
    // colour-blind readers too
    const PLINT contribution[kContributionColours][3] = {
        {230, 159, 0},  {86, 180, 233}, {0, 158, 115}, {204, 121, 167},
        {240, 228, 66}, {0, 114, 178},  {213, 94, 0},  {120, 120, 120}};
    for (PLINT k = 0; k < kContributionColours; ++k)
        plscol0(kFirstContribution + k, contribution[k][0], contribution[k][1], contribution[k][2]);
    for (std::size_t i = 0; i < spectra; ++i) {
        PLINT rgb[3];
        viridis(series_position(i, spectra), rgb);
        plscol0(kFirstFile + static_cast<PLINT>(i), rgb[0], rgb[1], rgb[2]);
    }
    // the colour bar's gradient: the part of viridis the series uses
    PLFLT at[9], r[9], g[9], b[9];
    for (int k = 0; k < 9; ++k) {
        PLINT rgb[3];
        viridis(kViridisUsed * k / 8.0, rgb);
        at[k] = k / 8.0;
        r[k] = rgb[0] / 255.0;
        g[k] = rgb[1] / 255.0;
        b[k] = rgb[2] / 255.0;
    }
    plscmap1l(1, 9, at, r, g, b, nullptr);
}

}  // namespace zavo_host::plotting
