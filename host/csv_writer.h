// Spectra as CSV: every number at full precision ("%.17g" text, formatted
// with std::to_chars), so that the data-file reader reads back the same bits.
// Rows are streamed; nothing is built in memory.
#pragma once

#include <ostream>
#include <vector>

#include "data_file.h"

namespace zavo_host {

// The further columns of a model spectrum.
struct ModelColumns {
    bool sigma = false;    // sigma* = i omega eps0 eps*, S/cm: sigma', sigma''
    bool modulus = false;  // M* = 1 / eps*: M', M''
};

// A model spectrum: `model` holds eps' and eps'' of each point in turn, as
// the plug-in writes them.  The header names each column.
void write_model_csv(std::ostream &out, const std::vector<double> &frequency,
                     const std::vector<double> &model, ModelColumns columns = {});

// A data spectrum (frequency_hz,eps_real,eps_imag), as the reader takes it.
void write_spectrum_csv(std::ostream &out, const Spectrum &spectrum);

}  // namespace zavo_host
