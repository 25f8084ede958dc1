// The outputs of `zavo fit` over a series, written as its entries come (in
// the order of the files): the result file's entries into its temporary
// file, each file's curve file (and, of a fit that chose its model, its
// start's parameter file), each fit's report and --json line; what
// waits until the end is only what needs every fit: the summary table (one
// row per fit), the plot of a series (every spectrum and fit it draws) and
// the warnings of the fits that did not converge.  The entries' texts are
// made on the threads that fitted them; the outputs are written on the
// calling thread, and put in place together at the end.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data_names.h"
#include "fit.h"
#include "fit_series.h"
#include "fit_window.h"
#include "output_file.h"
#include "plot.h"
#include "plugin.h"
#include "provenance.h"
#include "report.h"
#include "result_json.h"

namespace zavo_host {

// The curve file of spectrum `s` (every point) and its fit.
void write_fit_curve(std::ostream &out, const Plugin &plugin, const FunctionInfo &function,
                     const Spectrum &s, const FitResult &fit, Weighting weighting,
                     const FitWindow &window);

struct SeriesOutputOptions {
    std::string out;                  // the result file, "" for none
    std::vector<std::string> curves;  // one per file, or none
    std::vector<std::string> starts;  // of fits that chose their model: one per file, or none
    std::string plot;                 // "" for none
    PlotView view = PlotView::eps;
    bool json = false;     // each entry on stdout, one line
    bool reports = false;  // each fit's report and the summary on `report`
    FitWindow window;
    Weighting weighting = Weighting::log;
};

// What the outputs keep of one entry until it is written.
struct SeriesPiece {
    std::size_t file = 0;
    std::string data;
    std::string error;             // the entry failed: why
    std::optional<FitResult> fit;  // trimmed to what the summary, plot and warnings need
    std::string placed, line;      // its texts in the result file and as a --json line
    std::string report, curve;
    std::string start;  // the chosen model's start as a parameter file
    Spectrum spectrum;  // every point, kept for the plot only
};

class SeriesOutput {
   public:
    // Creates the result file's temporary file; throws HostError if it cannot.
    // Each entry records `command_line` with the other files of `data` left
    // out.
    SeriesOutput(const Plugin &plugin, const FunctionInfo &function,
                 const std::vector<std::string> &command_line, const std::vector<std::string> &data,
                 SeriesOutputOptions options, std::ostream &report);

    // Whether the series' reader must give each file's checksum.
    bool needs_sha256() const { return !options_.out.empty() || options_.json; }
    // On any thread: the texts of `entry`.
    SeriesPiece make(SeriesEntry &&entry) const;
    // On the calling thread, in the order of the files.
    void take(SeriesPiece &&piece);
    // Once the series has ended: the summary, the outputs put in place, the
    // warnings; returns the exit status.
    int finish(const SeriesCounts &counts);

   private:
    const Plugin &plugin_;
    const FunctionInfo &function_;
    SeriesOutputOptions options_;
    std::ostream &report_;
    ResultEntries entries_;
    FitProvenance provenance_;  // of every entry, but for the data's checksum and command line
    EntryCommandLines command_lines_;
    ShownNames names_;  // of the summary's rows
    std::unique_ptr<OutputFile> out_;
    std::vector<std::unique_ptr<OutputFile>> curves_, starts_;
    std::vector<FitResult> fits_;     // trimmed, for the plot
    std::vector<SeriesRow> summary_;  // its rows, made as the fits end
    std::vector<Spectrum> spectra_;   // for the plot
    std::vector<std::string> lines_;  // --json lines held until a fit has ended
    std::vector<std::pair<std::string, std::string>> unconverged_;  // file, why
    std::size_t written_ = 0, fitted_ = 0;
};

}  // namespace zavo_host
