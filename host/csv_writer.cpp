#include "csv_writer.h"

#include <charconv>
#include <cmath>

#include "electric_modulus.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

// One row of fields, each followed by its separator.
class Row {
   public:
    void add(double v) {
        // a NaN is written as "nan" whatever its sign bit
        if (std::isnan(v)) {
            append("nan");
        } else {
            // the text of "%.17g": to_chars with a precision is printf's form
            const std::to_chars_result r = std::to_chars(text_ + used_, text_ + sizeof text_, v,
                                                         std::chars_format::general, 17);
            used_ = static_cast<std::size_t>(r.ptr - text_);
        }
        text_[used_++] = ',';
    }
    void end(std::ostream &out) {
        text_[used_ - 1] = '\n';  // the last field's comma
        out.write(text_, static_cast<std::streamsize>(used_));
        used_ = 0;
    }

   private:
    void append(const char *s) {
        while (*s != '\0') text_[used_++] = *s++;
    }
    // seven fields of at most 24 characters and a separator each
    char text_[7 * 25];
    std::size_t used_ = 0;
};

}  // namespace

void write_model_csv(std::ostream &out, const std::vector<double> &frequency,
                     const std::vector<double> &model, ModelColumns columns) {
    out << "frequency_hz,eps_real,eps_imag";
    if (columns.sigma) out << ",sigma_real_s_per_cm,sigma_imag_s_per_cm";
    if (columns.modulus) out << ",modulus_real,modulus_imag";
    out << '\n';
    Row row;
    for (std::size_t i = 0; i < frequency.size(); ++i) {
        const double f = frequency[i], er = model[2 * i], ei = model[2 * i + 1];
        row.add(f);
        row.add(er);
        row.add(ei);
        if (columns.sigma) {
            // sigma* = i omega eps0 (eps' - i eps'')
            const double w = omega_epsilon0(f);
            row.add(w * ei);
            row.add(w * er);
        }
        if (columns.modulus) {
            const Modulus m = electric_modulus(er, ei);
            row.add(m.real);
            row.add(m.imag);
        }
        row.end(out);
    }
}

void write_spectrum_csv(std::ostream &out, const Spectrum &spectrum) {
    out << "frequency_hz,eps_real,eps_imag\n";
    Row row;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        row.add(spectrum.frequency[i]);
        row.add(spectrum.eps_real[i]);
        row.add(spectrum.eps_imag[i]);
        row.end(out);
    }
}

}  // namespace zavo_host
