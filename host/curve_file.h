// The curve file of `zavo fit`: per data point the data, the fitted model,
// the residuals as the fit weighed them (empty outside the fit window, as
// "nan") and the model with each active element alone, one column pair per
// element:
//   frequency_hz,eps_real,eps_imag,model_eps_real,model_eps_imag,
//   residual_real,residual_imag,<element>_eps_real,<element>_eps_imag,...
// with <element> in lower case (drc1, hn1, udr, dyre).  Every number at full
// precision ("%.17g"), streamed row by row.
#pragma once

#include <ostream>
#include <vector>

#include "data_file.h"
#include "model_curves.h"

namespace zavo_host {

// `model` and `residuals` hold two values per point, as does each contribution.
void write_curve_csv(std::ostream &out, const Spectrum &data, const std::vector<double> &model,
                     const std::vector<double> &residuals,
                     const std::vector<Contribution> &contributions);

}  // namespace zavo_host
