// Fitting several spectra with one function: as a series, each fit starting
// from the previous result, or independently, `jobs` fits at a time, each
// from the same start.  Each file is read when its fit is about to begin and
// its entry handed on, in the order of the files, as soon as it and those
// before it have ended, so that what a series holds at once does not grow
// with its length.  A series keeps what it finished: a file that cannot be
// read or fitted becomes an entry with its error while the others go on, and
// SIGINT or SIGTERM stops it (interrupt.h): the fits under way are abandoned
// within an iteration and leave no entry.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fit.h"
#include "interrupt.h"
#include "ordered_work.h"

namespace zavo_host {

struct AutoFit;

// One file of a series, as read.
struct SeriesInput {
    Spectrum spectrum;   // every point (only its name if it could not be read)
    Spectrum fitted;     // the points the fit sees, those inside the window
    std::string error;   // not empty: why the file cannot be fitted
    std::string sha256;  // of the file's bytes, when the reader was asked for it
};

// What became of one file of a series.
struct SeriesEntry {
    std::size_t file = 0;          // its place among the files
    std::string data;              // the data file
    std::optional<FitResult> fit;  // the fit, when it ended
    std::string error;             // else why the file gave none
    ParameterSetup start;          // the setup the fit started from
    SeriesInput input;             // the file the entry was made of
    // of a fit that chose its model (auto_model.h): every candidate, of
    // which `fit` and `start` are the chosen one's
    std::shared_ptr<const AutoFit> automatic;
};

// How far a series went.
struct SeriesCounts {
    std::size_t files = 0;     // files given
    std::size_t entries = 0;   // entries made, fitted or failed, in the order of the files
    std::size_t fits = 0;      // of those, the fits that ended
    bool interrupted = false;  // a signal stopped the series: later files did not run
};

// The steps around each file's fit: `read(i)` reads file i and `make`
// turns its entry into what the caller keeps of it (the text of its
// outputs), both on the thread that fits it; `take` gets what `make` made,
// in the order of the files, on the calling thread.
template <class Made>
struct SeriesSteps {
    std::function<SeriesInput(std::size_t)> read;
    std::function<Made(SeriesEntry &&)> make;
    std::function<void(Made &&)> take;
};

// The entry of file `file` read as `input`: `fit` sets its fit (or throws
// why there is none) unless the file could not be read or cannot be fitted
// from `start` with `weighting`; none at all when the fit was abandoned
// (FitInterrupted).
std::optional<SeriesEntry> series_entry(std::size_t file, SeriesInput &&input,
                                        const ParameterSetup &start, Weighting weighting,
                                        const std::function<void(SeriesEntry &)> &fit);

// The entry of a file read as `input`, fitted from `start`: its fit, or why
// there is none; none at all when `options.stop` interrupted the fit.
std::optional<SeriesEntry> fit_entry(const Plugin &plugin, const FunctionInfo &function,
                                     std::size_t file, SeriesInput &&input,
                                     const ParameterSetup &start, const FitOptions &options);

// The progress line of independent fits on a terminal: "fitted k of n".
class SeriesProgress {
   public:
    explicit SeriesProgress(std::size_t files);
    ~SeriesProgress();  // clears the line
    SeriesProgress(const SeriesProgress &) = delete;
    SeriesProgress &operator=(const SeriesProgress &) = delete;
    // clears the line, for what is printed before the next fitted()
    void clear();
    void fitted();

   private:
    std::size_t files_, done_ = 0;
    bool terminal_;
};

// How many files the series keeps under way or waiting to be taken, per job.
inline constexpr std::size_t kAheadPerJob = 4;

// The course of a series, whatever makes its entries: `entry(i)` reads and
// fits file i (nothing when a signal abandoned it) and `steps` turn each
// entry into what the caller keeps of it.  jobs == 0: the files one after
// another on the calling thread, so that each entry may start from the
// ones before; jobs > 0: `jobs` files at once, with a progress line on a
// terminal.  A signal stops the series instead of the program: the fits
// under way see stop_requested() and are abandoned, and no file is begun.
template <class Made>
SeriesCounts run_series(std::size_t files, int jobs,
                        const std::function<std::optional<SeriesEntry>(std::size_t)> &entry,
                        const SeriesSteps<Made> &steps) {
    StoppableWork stoppable;
    SeriesCounts counts;
    counts.files = files;
    auto count = [&counts](const SeriesEntry &e) {
        ++counts.entries;
        if (e.fit) ++counts.fits;
    };
    if (jobs > 0) {
        std::mutex counting;
        SeriesProgress progress(files);
        const std::function<std::optional<Made>(std::size_t)> make =
            [&](std::size_t i) -> std::optional<Made> {
            std::optional<SeriesEntry> e = entry(i);
            if (!e) return std::nullopt;
            {
                std::lock_guard<std::mutex> lock(counting);
                count(*e);
            }
            return steps.make(std::move(*e));
        };
        // the line is drawn on the calling thread, which prints each entry's report
        const std::function<void(Made &&)> take = [&](Made &&made) {
            progress.clear();
            steps.take(std::move(made));
            progress.fitted();
        };
        run_in_order<Made>(files, jobs, kAheadPerJob * static_cast<std::size_t>(jobs), make, take,
                           stop_requested);
    } else {
        for (std::size_t i = 0; i < files && !stop_requested(); ++i) {
            std::optional<SeriesEntry> e = entry(i);
            if (!e) break;
            count(*e);
            steps.take(steps.make(std::move(*e)));
        }
    }
    counts.interrupted = stop_requested();
    return counts;
}

// jobs == 0: a series on the calling thread, each fit from the previous
// result (or, after a file that failed, from the last that did not).
// jobs > 0: every file from `setup`, `jobs` at once (each fit on one
// thread), with a progress line on a terminal.
template <class Made>
SeriesCounts fit_series(const Plugin &plugin, const FunctionInfo &function, std::size_t files,
                        const ParameterSetup &setup, const FitOptions &options, int jobs,
                        const SeriesSteps<Made> &steps) {
    FitOptions stoppable_options = options;
    stoppable_options.stop = stop_requested;
    // with jobs, the jobs are the parallelism: each fit on its own thread
    if (jobs > 0) stoppable_options.threads = 1;
    ParameterSetup start = setup;
    return run_series<Made>(
        files, jobs,
        [&](std::size_t i) {
            std::optional<SeriesEntry> entry = fit_entry(
                plugin, function, i, steps.read(i), jobs > 0 ? setup : start, stoppable_options);
            if (jobs == 0 && entry && entry->fit) start = continue_from(start, *entry->fit);
            return entry;
        },
        steps);
}

}  // namespace zavo_host
