// A series of fits that choose their model (auto_model.h), run as a plain
// series is (fit_series.h): each file read when its fit begins, its entry
// handed on as it and those before it end, in the order of the files, a
// file that cannot be read or fitted an entry with its error, a signal the
// end of the series.  Independent spectra run side by side; a continued
// series fits each spectrum from the model and values chosen for the last
// one that gave a fit, and holds that one model only.
#pragma once

#include <cstddef>
#include <optional>

#include "auto_model.h"
#include "fit_series.h"

namespace zavo_host {

// The entry of a file read as `input`, its model chosen (from `previous`,
// the last chosen model of a continued series, where given) with `jobs`
// candidate fits at once; none when `options.stop` interrupted it.
std::optional<SeriesEntry> auto_entry(const Plugin &plugin, const FunctionInfo &function,
                                      std::size_t file, SeriesInput &&input,
                                      const ParameterOverrides &overrides,
                                      const FitOptions &options, int jobs,
                                      const AutoCandidate *previous);

// How `jobs` threads are shared among the spectra of a series and the
// candidates of each.
struct AutoSeriesThreads {
    int spectra = 0;     // run_series's jobs: 0 for one spectrum after another
    int candidates = 1;  // candidate fits at once for each spectrum
};
AutoSeriesThreads auto_series_threads(std::size_t files, int jobs, bool continuation);

// Every file's model chosen on its own, or with `continuation` each from
// the one before; `jobs` fits at once in all.
template <class Made>
SeriesCounts fit_auto_series(const Plugin &plugin, const FunctionInfo &function, std::size_t files,
                             const ParameterOverrides &overrides, const FitOptions &options,
                             int jobs, bool continuation, const SeriesSteps<Made> &steps) {
    FitOptions stoppable_options = options;
    stoppable_options.stop = stop_requested;
    const AutoSeriesThreads threads = auto_series_threads(files, jobs, continuation);
    std::optional<AutoCandidate> previous;
    return run_series<Made>(
        files, threads.spectra,
        [&](std::size_t i) {
            std::optional<SeriesEntry> entry =
                auto_entry(plugin, function, i, steps.read(i), overrides, stoppable_options,
                           threads.candidates, continuation && previous ? &*previous : nullptr);
            if (continuation && entry && entry->automatic) previous = entry->automatic->best();
            return entry;
        },
        steps);
}

}  // namespace zavo_host
