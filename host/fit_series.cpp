#include "fit_series.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

namespace zavo_host {

std::optional<SeriesEntry> fit_entry(const Plugin &plugin, const FunctionInfo &function,
                                     std::size_t file, SeriesInput &&input,
                                     const ParameterSetup &start, const FitOptions &options) {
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
            check_fittable(entry.input.fitted, start, options.weighting)) {
        entry.error = error->to_string();
        return entry;
    }
    try {
        entry.fit = fit_spectrum(plugin, function, entry.input.fitted, start, options);
    } catch (const FitInterrupted &) {
        return std::nullopt;
    } catch (const std::exception &e) {
        entry.error = e.what();
    }
    return entry;
}

SeriesProgress::SeriesProgress(std::size_t files)
    : files_(files), terminal_(isatty(STDERR_FILENO) != 0) {}

SeriesProgress::~SeriesProgress() { clear(); }

void SeriesProgress::clear() {
    if (terminal_ && done_ > 0) std::fprintf(stderr, "\r\033[K");
}

void SeriesProgress::fitted() {
    ++done_;
    if (terminal_) std::fprintf(stderr, "\rfitted %zu of %zu", done_, files_);
}

}  // namespace zavo_host
