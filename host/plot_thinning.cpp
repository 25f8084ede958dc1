/*
 * Picks which points of a long series are drawn, and splits a panel's budget among its spectra by
 * whole-number division held within limits.
 */
#include "plot_thinning.h"

#include <algorithm>
#include <cmath>

namespace zavo_host::plotting {

std::vector<std::size_t> thinned(std::size_t n, std::size_t cap) {
    std::vector<std::size_t> at;
    if (n <= cap) {
        for (std::size_t i = 0; i < n; ++i) at.push_back(i);
        return at;
    }
    // With a cap of 2 or more both end points are kept: n = 10 and cap = 4 give 0, 3, 6, 9.
    for (std::size_t k = 0; k < cap; ++k)
        at.push_back(static_cast<std::size_t>(std::llround(
            static_cast<double>(k) * static_cast<double>(n - 1) / static_cast<double>(cap - 1))));
    return at;
}

std::size_t share(std::size_t budget, std::size_t spectra, std::size_t least, std::size_t most) {
    return std::clamp(budget / std::max<std::size_t>(spectra, 1), least, most);
}

}  // namespace zavo_host::plotting
