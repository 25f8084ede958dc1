#include "series_output.h"

#include <iostream>
#include <sstream>

#include "auto_report.h"
#include "commands.h"
#include "curve_file.h"
#include "errors.h"
#include "fit_plot.h"
#include "interrupt.h"
#include "model_curves.h"
#include "parameter_writer.h"
#include "plot_output.h"
#include "report.h"

namespace zavo_host {
namespace {

// What the summary table, the plot and the closing warnings read of a fit:
// its file, values, standard errors, reduced chi2, convergence and why it did
// not converge.  Trimmed on the thread that fitted it, where the rest was
// allocated and is freed.
FitResult trimmed(FitResult fit) {
    if (fit.converged) fit.solver_message = std::string();
    fit.correlation = {};
    fit.status = {};
    fit.status_reason = {};
    fit.setup = ParameterSetup();
    return fit;
}

}  // namespace

// The model and the contributions are computed at every frequency of s, also outside the window;
// the window is passed on to the residuals only.
void write_fit_curve(std::ostream &out, const Plugin &plugin, const FunctionInfo &function,
                     const Spectrum &s, const FitResult &fit, Weighting weighting,
                     const FitWindow &window) {
    const std::vector<double> model = evaluate(plugin, function, s.frequency, fit.values);
    const std::vector<double> residuals = weighted_residuals(s, model, weighting, window);
    const std::vector<Contribution> parts =
        element_contributions(plugin, function, s.frequency, fit.values);
    write_curve_csv(out, s, model, residuals, parts);
}

SeriesOutput::SeriesOutput(const Plugin &plugin, const FunctionInfo &function,
                           const std::vector<std::string> &command_line,
                           const std::vector<std::string> &data, SeriesOutputOptions options,
                           std::ostream &report)
    : plugin_(plugin),
      function_(function),
      options_(std::move(options)),
      report_(report),
      entries_(function, options_.weighting),
      provenance_(provenance_of(plugin, "", {}, options_.window)),
      command_lines_(command_line, data),
      names_(data) {
    if (!options_.out.empty()) {
        out_ = std::make_unique<OutputFile>(options_.out);
        out_->stream() << entries_.head();
    }
}

SeriesPiece SeriesOutput::make(SeriesEntry &&entry) const {
    SeriesPiece piece;
    piece.file = entry.file;
    piece.data = entry.data;
    if (!entry.fit) {
        piece.error = entry.error;
        const nlohmann::ordered_json failed = ResultEntries::failed(entry.data, entry.error);
        if (out_) piece.placed = ResultEntries::placed(failed);
        if (options_.json) piece.line = ResultEntries::line(failed);
        return piece;
    }
    const FitResult &fit = *entry.fit;
    if (out_ || options_.json) {
        FitProvenance provenance = provenance_;
        provenance.data_sha256 = entry.input.sha256;
        provenance.command_line = command_lines_.of(entry.file);
        const std::optional<AutoSummary> summary =
            entry.automatic ? std::optional<AutoSummary>(auto_summary(*entry.automatic))
                            : std::nullopt;
        const nlohmann::ordered_json json =
            entries_.fit(fit, provenance, summary ? &*summary : nullptr);
        if (out_) piece.placed = ResultEntries::placed(json);
        if (options_.json) piece.line = ResultEntries::line(json);
    }
    if (options_.reports) {
        piece.report = fit_report(function_, entry.start, fit);
        if (entry.automatic) piece.report += candidates_report(*entry.automatic);
    }
    if (!options_.starts.empty() && entry.automatic)
        piece.start = parameter_file_text(function_, entry.automatic->best().start);
    if (!options_.curves.empty()) {
        std::ostringstream curve;
        write_fit_curve(curve, plugin_, function_, entry.input.spectrum, fit, options_.weighting,
                        options_.window);
        piece.curve = curve.str();
    }
    if (!options_.plot.empty()) piece.spectrum = std::move(entry.input.spectrum);
    piece.fit = trimmed(std::move(*entry.fit));
    return piece;
}

void SeriesOutput::take(SeriesPiece &&piece) {
    if (out_) {
        out_->stream() << ResultEntries::before(written_) << piece.placed;
        out_->piece_written();
    }
    ++written_;
    if (!piece.fit) {
        std::cerr << "zavo: error: " << piece.error << "\n";
        // a series with no fit writes nothing, on standard output neither;
        // each line is flushed as it is written, so that a pipe's reader has
        // it while the next fit runs
        if (options_.json) {
            if (fitted_ == 0) lines_.push_back(std::move(piece.line));
            else std::cout << piece.line << "\n" << std::flush;
        }
        return;
    }
    if (options_.reports) report_ << piece.report << "\n" << std::flush;
    if (options_.json) {
        for (const std::string &line : lines_) std::cout << line << "\n";
        lines_.clear();
        std::cout << piece.line << "\n" << std::flush;
    }
    if (!options_.curves.empty()) {
        curves_.push_back(std::make_unique<OutputFile>(options_.curves[piece.file]));
        curves_.back()->write(piece.curve);
    }
    if (!options_.starts.empty()) {
        starts_.push_back(std::make_unique<OutputFile>(options_.starts[piece.file]));
        starts_.back()->write(piece.start);
    }
    ++fitted_;
    const FitResult &fit = *piece.fit;
    if (!fit.converged) unconverged_.emplace_back(fit.data, fit.solver_message);
    if (options_.reports) summary_.push_back(series_row(names_.of(fit.data), fit));
    if (!options_.plot.empty()) {
        fits_.push_back(std::move(*piece.fit));
        spectra_.push_back(std::move(piece.spectrum));
    }
}

int SeriesOutput::finish(const SeriesCounts &counts) {
    if (fitted_ > 1 && options_.reports) report_ << series_report(function_, summary_) << "\n";
    report_.flush();
    if (fitted_ == 0 && counts.interrupted) {
        std::cerr << "zavo: error: interrupted after " << counts.entries << " of " << counts.files
                  << " files; no fit ended, nothing is written\n";
        return kExitInterrupted;
    }
    // no fit: nothing is written, as for one file that cannot be fitted
    if (fitted_ == 0) {
        if (counts.files > 1)
            std::cerr << "zavo: error: none of the " << counts.files
                      << " files gave a fit; nothing is written\n";
        return kExitError;
    }
    std::cout.flush();

    // every output prepared in its temporary file, then all put in place;
    // PLplot ends the process on a fault of its own, which removes the
    // temporary files (interrupt.h)
    std::unique_ptr<OutputFile> plot;
    if (!options_.plot.empty()) {
        plot = std::make_unique<OutputFile>(options_.plot);
        write_plot(*plot, plot_of_fits(plugin_, function_, spectra_, fits_, options_.weighting,
                                       options_.view, options_.window));
    }
    if (out_) out_->stream() << ResultEntries::tail(written_);
    if (plot) plot->commit();
    if (out_) out_->commit();
    for (auto &curve : curves_) curve->commit();
    for (auto &start : starts_) start->commit();

    int status = kExitOk;
    for (const auto &[data, why] : unconverged_) {
        std::cerr << "zavo: warning: the fit of " << data << " did not converge: " << why << "\n";
        status = kExitNotConverged;
    }
    if (fitted_ < counts.entries) status = kExitError;
    if (counts.interrupted) {
        std::cerr << "zavo: error: interrupted after " << counts.entries << " of " << counts.files
                  << " files; the " << fitted_ << " fits that ended are written\n";
        status = kExitInterrupted;
    }
    return status;
}

}  // namespace zavo_host
