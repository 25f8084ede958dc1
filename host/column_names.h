// What a data file's header says its columns hold.  A column is named by
// its quantity, with or without a unit in brackets, after a slash or as a
// suffix: "frequency", "freq (Hz)", "f [kHz]", "frequency_hz"; "eps'", "ε′",
// "e'", "eps_real", "epsilon'"; "eps''", "ε″", "eps_imag", "loss"; "sigma",
// "σ′ (S/cm)", "sigma_real_s_per_m".  Letter case, spaces, '_', '-' and '.'
// do not matter in the quantity's name; they do in a unit (mHz is not MHz).
#pragma once

#include <string_view>

namespace zavo_host {

enum class Quantity {
    unknown,  // a name the host does not know
    frequency,
    eps_real,
    eps_imag,
    sigma_real,  // the real conductivity
    other,       // a quantity the host knows and does not fit (tan δ, σ″, M′, Z′, T, ...)
};

enum class Unit {
    none,  // no unit given
    hertz,
    millihertz,
    kilohertz,
    megahertz,
    gigahertz,
    radians_per_second,  // of an angular frequency, which is not read as one
    siemens_per_metre,
    siemens_per_cm,
    dimensionless,  // "-", "1", "a.u."
    unknown,        // a unit the host does not know
};

struct ColumnName {
    Quantity quantity = Quantity::unknown;
    Unit unit = Unit::none;
};

// The quantity and unit a header field names.
ColumnName classify_column(std::string_view field);

// A field of a units row ("Hz", "[S/cm]", "(-)", ""): the unit it gives.
Unit parse_unit(std::string_view field);

// Hz per unit of a frequency unit (kHz: 1e3), or 0 for a unit that is not
// one of frequency.  No unit means Hz.
double hertz_per(Unit unit);

// Its usual spelling, for messages.
const char *unit_symbol(Unit unit);

}  // namespace zavo_host
