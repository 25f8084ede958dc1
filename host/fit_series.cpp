#include "fit_series.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "interrupt.h"

namespace zavo_host {
namespace {

// The entry of file `i` fitted from `start`: its fit, or why there is none;
// none at all when a signal interrupted the fit.
std::optional<SeriesEntry> fit_entry(const Plugin &plugin, const FunctionInfo &function,
                                     const std::vector<Spectrum> &spectra, std::size_t i,
                                     const ParameterSetup &start, const FitOptions &options,
                                     const std::vector<std::string> &read_errors) {
    SeriesEntry entry;
    entry.file = i;
    entry.data = spectra[i].file;
    entry.start = start;
    if (i < read_errors.size() && !read_errors[i].empty()) {
        entry.error = read_errors[i];
        return entry;
    }
    if (std::optional<InputError> error = check_fittable(spectra[i], start, options.weighting)) {
        entry.error = error->to_string();
        return entry;
    }
    try {
        entry.fit = fit_spectrum(plugin, function, spectra[i], start, options);
    } catch (const FitInterrupted &) {
        return std::nullopt;
    } catch (const std::exception &e) {
        entry.error = e.what();
    }
    return entry;
}

std::vector<SeriesEntry> fit_independently(const Plugin &plugin, const FunctionInfo &function,
                                           const std::vector<Spectrum> &spectra,
                                           const ParameterSetup &setup, const FitOptions &options,
                                           int jobs, const std::vector<std::string> &read_errors) {
    std::vector<std::optional<SeriesEntry>> entries(spectra.size());
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex progress;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    auto work = [&] {
        // after a signal, no file is begun
        for (std::size_t i = next++; i < spectra.size() && !stop_requested(); i = next++) {
            entries[i] = fit_entry(plugin, function, spectra, i, setup, options, read_errors);
            if (!entries[i]) break;
            std::lock_guard<std::mutex> lock(progress);
            ++done;
            if (terminal) std::fprintf(stderr, "\rfitted %zu of %zu", done, spectra.size());
        }
    };
    std::vector<std::thread> threads;
    {
        // the signals go to this thread, which waits for the workers
        SignalsBlocked blocked;
        const std::size_t n_threads =
            std::min<std::size_t>(static_cast<std::size_t>(jobs), spectra.size());
        for (std::size_t t = 0; t < n_threads; ++t) threads.emplace_back(work);
    }
    for (std::thread &t : threads) t.join();
    if (terminal) std::fprintf(stderr, "\r\033[K");
    std::vector<SeriesEntry> made;
    for (std::optional<SeriesEntry> &e : entries)
        if (e) made.push_back(std::move(*e));
    return made;
}

}  // namespace

SeriesFits fit_spectra(const Plugin &plugin, const FunctionInfo &function,
                       const std::vector<Spectrum> &spectra, const ParameterSetup &setup,
                       const FitOptions &options, int jobs,
                       const std::vector<std::string> &read_errors,
                       const std::function<void(const SeriesEntry &)> &on_entry) {
    // a signal now stops the series instead of the program: the fits under
    // way are abandoned at their next iteration, and no file is begun
    StoppableWork stoppable;
    FitOptions stoppable_options = options;
    stoppable_options.stop = stop_requested;
    SeriesFits series;
    series.files = spectra.size();
    if (jobs > 0) {
        // the jobs are the parallelism: each fit on its own thread
        FitOptions one_thread = stoppable_options;
        one_thread.threads = 1;
        series.entries =
            fit_independently(plugin, function, spectra, setup, one_thread, jobs, read_errors);
        if (on_entry)
            for (const SeriesEntry &e : series.entries) on_entry(e);
    } else {
        ParameterSetup start = setup;
        for (std::size_t i = 0; i < spectra.size() && !stop_requested(); ++i) {
            std::optional<SeriesEntry> entry =
                fit_entry(plugin, function, spectra, i, start, stoppable_options, read_errors);
            if (!entry) break;
            series.entries.push_back(std::move(*entry));
            const SeriesEntry &e = series.entries.back();
            if (e.fit) start = continue_from(start, *e.fit);
            if (on_entry) on_entry(e);
        }
    }
    series.interrupted = stop_requested();
    for (const SeriesEntry &e : series.entries) {
        if (!e.fit) continue;
        series.fits.push_back(*e.fit);
        series.starts.push_back(e.start);
        series.fitted.push_back(e.file);
    }
    return series;
}

}  // namespace zavo_host
