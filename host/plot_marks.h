// The marks a plot is drawn with: markers at points and lines through
// them, in the text scales the figure uses.
#pragma once

#include <plplot.h>

#include <vector>

namespace zavo_host::plotting {

struct Viewport {
    double x0, x1, y0, y1;
};

// Character heights relative to PLplot's default.
inline constexpr double kTextScale = 0.8, kSymbolScale = 0.45, kSmallText = 0.65;
inline constexpr const char *kMarkerReal = "○";
inline constexpr const char *kMarkerImag = "×";
inline constexpr const char *kLonePoint = "●";

// Draws `symbol` at each finite point of x, y in `colour` at `scale`.
void markers(const std::vector<double> &x, const std::vector<double> &y, PLINT colour,
             const char *symbol, double scale);

// Draws x, y as a line, broken where a point is not finite; a finite point
// alone as a dot.
void line(const std::vector<double> &x, const std::vector<double> &y, PLINT colour, double width);

}  // namespace zavo_host::plotting
