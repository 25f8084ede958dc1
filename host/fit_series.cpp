#include "fit_series.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace zavo_host {
namespace {

std::vector<FitResult> fit_independently(const Plugin &plugin, const FunctionInfo &function,
                                         const std::vector<Spectrum> &spectra,
                                         const ParameterSetup &setup, const FitOptions &options,
                                         int jobs) {
    std::vector<FitResult> results(spectra.size());
    std::vector<std::exception_ptr> failures(spectra.size());
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex progress;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    auto work = [&] {
        for (std::size_t i = next++; i < spectra.size(); i = next++) {
            try {
                results[i] = fit_spectrum(plugin, function, spectra[i], setup, options);
            } catch (...) {
                failures[i] = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(progress);
            ++done;
            if (terminal) std::fprintf(stderr, "\rfitted %zu of %zu", done, spectra.size());
        }
    };
    std::vector<std::thread> threads;
    const std::size_t n_threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), spectra.size());
    for (std::size_t t = 0; t < n_threads; ++t) threads.emplace_back(work);
    for (std::thread &t : threads) t.join();
    if (terminal) std::fprintf(stderr, "\r\033[K");
    for (const std::exception_ptr &failure : failures)
        if (failure) std::rethrow_exception(failure);
    return results;
}

}  // namespace

SeriesFits fit_spectra(const Plugin &plugin, const FunctionInfo &function,
                       const std::vector<Spectrum> &spectra, const ParameterSetup &setup,
                       const FitOptions &options, int jobs) {
    SeriesFits series;
    if (jobs > 0) {
        series.fits = fit_independently(plugin, function, spectra, setup, options, jobs);
        series.starts.assign(spectra.size(), setup);
        return series;
    }
    ParameterSetup start = setup;
    for (const Spectrum &spectrum : spectra) {
        series.starts.push_back(start);
        series.fits.push_back(fit_spectrum(plugin, function, spectrum, start, options));
        start = continue_from(start, series.fits.back());
    }
    return series;
}

}  // namespace zavo_host
