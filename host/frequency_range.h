// The frequencies of `zavo eval --freq START:STOP:N`: N of them from START to
// STOP, evenly spaced in log f.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "errors.h"

namespace zavo_host {

struct FrequencyRange {
    double start = 0, stop = 0;  // Hz, positive and finite
    std::size_t count = 0;       // 1 to 10^7
};

// Parses START:STOP:N; the error's message says what is wrong, without a file.
Expected<FrequencyRange> parse_frequency_range(const std::string &text);

// `count` frequencies from `start` to `stop`, evenly spaced in log f; the
// ends are exact and no frequency lies beyond them.
std::vector<double> log_spaced(double start, double stop, std::size_t count);
std::vector<double> log_spaced(const FrequencyRange &range);

}  // namespace zavo_host
