// The constants of the models, as IEEE doubles.  Frequencies are in Hz,
// times in s and conductivities in 1/(Ohm cm), so that a conductivity over
// omega * kEpsilon0 is a relative permittivity.
#pragma once

#include <limits>

namespace zavo {

// pi, in the output scaling eps = Q / (2 pi f eps0) and in Log(-0 + 0i)
constexpr double kPi = 3.141592653589793;
// 2 pi: the angular frequency omega = 2 pi f
constexpr double kTwoPi = 6.283185307179586;
// pi/2: the phase of the universal response, and atan2(y, +0) for y > 0
constexpr double kHalfPi = 1.5707963267948966;
// Vacuum permittivity in F/cm.
constexpr double kEpsilon0 = 8.854187817e-14;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace zavo
