#include "frequency_range.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zavo_host {
namespace {

constexpr long kMaxCount = 10000000;

// The whole of `text` as a number, or false.
bool whole_number(const std::string &text, double &value) {
    // strtod would stop at the start of an empty text, which is also its end, and the test below
    // would accept it.
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// An integer beyond a long is still one: strtol gives LONG_MAX or LONG_MIN,
// which the range check refuses as such.
bool whole_integer(const std::string &text, long &value) {
    if (text.empty()) return false;
    char *end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() + text.size();
}

}  // namespace

Expected<FrequencyRange> parse_frequency_range(const std::string &text) {
    auto fail = [](const std::string &why) -> Expected<FrequencyRange> {
        return InputError{"", 0, 0, why + " (expected START:STOP:N, e.g. 1e-2:1e7:91)"};
    };
    const std::size_t a = text.find(':');
    // Without a first colon b is npos too, so one test below covers both; a third colon is refused
    // as well.
    const std::size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos || text.find(':', b + 1) != std::string::npos)
        return fail("three fields needed");
    FrequencyRange range;
    long count = 0;
    if (!whole_number(text.substr(0, a), range.start)) return fail("START is not a number");
    if (!whole_number(text.substr(a + 1, b - a - 1), range.stop))
        return fail("STOP is not a number");
    if (!whole_integer(text.substr(b + 1), count)) return fail("N is not an integer");
    if (!(range.start > 0 && range.stop > 0 && std::isfinite(range.start) &&
          std::isfinite(range.stop)))
        return fail("frequencies must be positive and finite");
    if (count < 1 || count > kMaxCount) return fail("N must be between 1 and 10^7");
    range.count = static_cast<std::size_t>(count);
    return range;
}

std::vector<double> log_spaced(double start, double stop, std::size_t count) {
    std::vector<double> f(count);
    const double l0 = std::log10(start), l1 = std::log10(stop);
    for (std::size_t k = 0; k < count; ++k)
        f[k] = count == 1 ? start
                          : std::pow(10.0, l0 + (l1 - l0) * static_cast<double>(k) /
                                                    static_cast<double>(count - 1));
    // pow(10, log10(x)) is x only to within an ulp or two: the ends as given,
    // and no point beyond them (0.3:0.3:3 is 0.3 three times)
    const double low = std::fmin(start, stop), high = std::fmax(start, stop);
    for (double &x : f) x = std::clamp(x, low, high);
    if (count > 1) f.front() = start, f.back() = stop;
    return f;
}

std::vector<double> log_spaced(const FrequencyRange &range) {
    return log_spaced(range.start, range.stop, range.count);
}

}  // namespace zavo_host
