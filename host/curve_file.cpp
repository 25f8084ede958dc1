/*
 * Writes one CSV row per data point, building each row in a reused string before sending it to the
 * stream. The header and the row loop must list their columns in the same order, and each model,
 * residual and contribution vector must hold two values for each data point.
 */
#include "curve_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace zavo_host {
namespace {

// Appends v as "%.17g" would (std::to_chars with a precision is printf's
// form); a NaN is "nan" whatever its sign bit.
void field(std::string &row, double v) {
    if (std::isnan(v)) {
        row += "nan,";
        return;
    }
    // At 17 significant digits the longest text has 24 characters, as in -1.2345678901234567e-308,
    // so to_chars has room enough.
    char text[32];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
    row.append(text, r.ptr);
    row += ',';
}

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void write_curve_csv(std::ostream &out, const Spectrum &data, const std::vector<double> &model,
                     const std::vector<double> &residuals,
                     const std::vector<Contribution> &contributions) {
    out << "frequency_hz,eps_real,eps_imag,model_eps_real,model_eps_imag,residual_real,residual_imag";
    for (const Contribution &c : contributions)
        out << ',' << lower(c.element) << "_eps_real," << lower(c.element) << "_eps_imag";
    out << '\n';
    std::string row;
    for (std::size_t i = 0; i < data.size(); ++i) {
        row.clear();
        field(row, data.frequency[i]);
        field(row, data.eps_real[i]);
        field(row, data.eps_imag[i]);
        // Real and imaginary parts alternate: point 3 reads entries 6 and 7.
        for (const std::vector<double> *pair : {&model, &residuals}) {
            field(row, (*pair)[2 * i]);
            field(row, (*pair)[2 * i + 1]);
        }
        for (const Contribution &c : contributions) {
            field(row, c.model[2 * i]);
            field(row, c.model[2 * i + 1]);
        }
        // field leaves a comma after each number; the last one becomes the line end.
        row.back() = '\n';
        out << row;
    }
}

}  // namespace zavo_host
