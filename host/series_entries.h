// The result file of a series that did not fit every file: the entries of
// the fits that ended, with an entry {"data": file, "error": why} in the
// place of each file that gave no fit.
#pragma once

#include <string>

#include "fit_series.h"

namespace zavo_host {

// `results` is the result file's text of `series.fits`, as results_to_json
// writes it; returns it with the failed files' entries in their places.
std::string with_failed_entries(const std::string &results, const SeriesFits &series);

}  // namespace zavo_host
