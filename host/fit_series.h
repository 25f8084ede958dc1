// Fitting several spectra with one function: as a series, each fit starting
// from the previous result, or independently, `jobs` fits at a time, each
// from the same start.  A series keeps what it finished: a file that cannot
// be read or fitted becomes an entry with its error while the others go on,
// and SIGINT or SIGTERM stops it (interrupt.h): the fits under way are
// abandoned within an iteration and leave no entry.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit.h"

namespace zavo_host {

// What became of one file of a series.
struct SeriesEntry {
    std::size_t file = 0;          // its place among the spectra
    std::string data;              // the data file
    std::optional<FitResult> fit;  // the fit, when it ended
    std::string error;             // else why the file gave none
    ParameterSetup start;          // the setup the fit started from
};

struct SeriesFits {
    // one per file that had its turn, in the order of the files
    std::vector<SeriesEntry> entries;
    // a signal stopped the series: the files without an entry did not run,
    // or their fits were abandoned
    bool interrupted = false;
    std::size_t files = 0;  // how many the series was given

    // the fits that ended, in the order of the files, with their starts and
    // the place of each among the spectra
    std::vector<FitResult> fits;
    std::vector<ParameterSetup> starts;
    std::vector<std::size_t> fitted;
};

// jobs == 0: a series, each fit from the previous result (or, after a file
// that failed, from the last that did not); `on_entry` is called as each
// file's entry is made, on the calling thread.  jobs > 0: every spectrum
// from `setup`, `jobs` at once, with a progress line on a terminal, and
// `on_entry` called once all have ended.  `read_errors[i]`, if not empty,
// says why file i could not be read (its spectrum is then empty).
SeriesFits fit_spectra(const Plugin &plugin, const FunctionInfo &function,
                       const std::vector<Spectrum> &spectra, const ParameterSetup &setup,
                       const FitOptions &options, int jobs,
                       const std::vector<std::string> &read_errors = {},
                       const std::function<void(const SeriesEntry &)> &on_entry = {});

}  // namespace zavo_host
