#include "fit_series.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

namespace zavo_host {

std::optional<SeriesEntry> series_entry(std::size_t file, SeriesInput &&input,
                                        const ParameterSetup &start, Weighting weighting,
                                        const std::function<void(SeriesEntry &)> &fit) {
    SeriesEntry entry;
    entry.file = file;
    entry.data = input.spectrum.file;
    entry.start = start;
    entry.input = std::move(input);
    if (!entry.input.error.empty()) {
        entry.error = entry.input.error;
        return entry;
    }
    if (std::optional<InputError> error =
            check_fittable(entry.input.fitted, start, weighting, entry.input.spectrum.size())) {
        entry.error = error->to_string();
        return entry;
    }
    try {
        fit(entry);
    } catch (const FitInterrupted &) {
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        // its what() is the name of its type; the fit's memory is given back
        // for the next file
        entry.error = InputError{entry.data, 0, 0, "out of memory"}.to_string();
    } catch (const std::exception &e) {
        entry.error = e.what();
    }
    return entry;
}

std::optional<SeriesEntry> fit_entry(const Plugin &plugin, const FunctionInfo &function,
                                     std::size_t file, SeriesInput &&input,
                                     const ParameterSetup &start, const FitOptions &options) {
    return series_entry(file, std::move(input), start, options.weighting, [&](SeriesEntry &e) {
        e.fit = fit_spectrum(plugin, function, e.input.fitted, start, options);
    });
}

SeriesProgress::SeriesProgress(std::size_t files)
    : files_(files), terminal_(isatty(STDERR_FILENO) != 0) {}

SeriesProgress::~SeriesProgress() { clear(); }

void SeriesProgress::clear() {
    // Before the first fitted() no line has been drawn, so there is nothing to erase.
    if (terminal_ && done_ > 0) std::fprintf(stderr, "\r\033[K");
}

void SeriesProgress::fitted() {
    ++done_;
    if (terminal_) std::fprintf(stderr, "\rfitted %zu of %zu", done_, files_);
}

}  // namespace zavo_host
