/*
 * Fits one spectrum of a series with automatic choice of the model and packs the outcome as an
 * ordinary series entry, and divides the threads between spectra and candidates.
 */
#include "auto_series.h"

#include <algorithm>
#include <memory>

namespace zavo_host {

std::optional<SeriesEntry> auto_entry(const Plugin &plugin, const FunctionInfo &function,
                                      std::size_t file, SeriesInput &&input,
                                      const ParameterOverrides &overrides,
                                      const FitOptions &options, int jobs,
                                      const AutoCandidate *previous) {
    return series_entry(
        file, std::move(input), overrides.setup, options.weighting, [&](SeriesEntry &e) {
            auto chosen = std::make_shared<AutoFit>(
                fit_auto(plugin, function, e.input.fitted, &overrides, options, jobs, previous));
            // Fit and start are copied out of the chosen candidate before the pointer is moved
            // into the entry; after the move, chosen is null and best() could not be called.
            e.fit = chosen->best().fit;
            e.start = chosen->best().start;
            e.automatic = std::move(chosen);
        });
}

AutoSeriesThreads auto_series_threads(std::size_t files, int jobs, bool continuation) {
    jobs = std::max(jobs, 1);
    const int side_by_side =
        continuation
            ? 1
            : static_cast<int>(std::min<std::size_t>(files, static_cast<std::size_t>(jobs)));
    // one spectrum at a time has every thread for its candidates; several
    // share them, at least one each
    if (side_by_side <= 1) return {0, jobs};
    // Rounded down so that the total stays within jobs: 3 files with 8 jobs give 3 spectra with 2
    // candidate fits each.
    return {side_by_side, std::max(1, jobs / side_by_side)};
}

}  // namespace zavo_host
