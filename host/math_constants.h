// The constants of the host's arithmetic, as the nearest doubles.
#pragma once

#include <limits>

namespace zavo_host {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kLn10 = 2.302585092994046;  // ln 10
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace zavo_host
