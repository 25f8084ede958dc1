// Comparison helpers for IEEE results: exact bits, ulps, and the class of a
// value (zero, finite, infinite, NaN).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "zavo.h"

namespace zavo_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline std::uint64_t bits(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Distance in units in the last place; NaN against anything is "far".
inline std::uint64_t ulps(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<std::uint64_t>::max();
    auto ordered = [](double v) {
        const std::uint64_t u = bits(v);
        return (u >> 63) ? ~u + 1 : u | (std::uint64_t{1} << 63);
    };
    const std::uint64_t x = ordered(a), y = ordered(b);
    return x > y ? x - y : y - x;
}

// Equality where NaN equals NaN and, if `signs`, +0 differs from -0.
inline bool same(double a, double b, bool signs = true) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (a == 0.0 && b == 0.0) return !signs || std::signbit(a) == std::signbit(b);
    return a == b;
}

inline std::string show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Agreement with a reference value given to ten significant digits.
inline ::testing::AssertionResult ten_digits(double got, double ref) {
    if (std::fabs(got - ref) <= 6e-10 * std::fabs(ref)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << show(got) << " vs reference " << show(ref);
}

struct Parts {
    double re, im;
};

inline Parts parts(zavo_complex z) { return {__real__ z, __imag__ z}; }

}  // namespace zavo_test
