#include "column_names.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "delimited_text.h"
#include "names.h"

namespace zavo_host {
namespace {

// The search resumes behind the inserted text, so a replacement is not scanned again. `from` must
// not be empty: an empty string is found at every position and the loop would not end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Works byte by byte, so the length stays the same. The cast matters for UTF-8 bytes, which are
// negative where char is signed and would be undefined input to tolower.
std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A quantity's name reduced to compare: primes as apostrophes, Greek letters
// spelt out (ε as "eps"), lower case, without spaces, '_', '-', '.' and '*'.
std::string normalized(std::string_view name) {
    std::string s(name);
    // double primes, a double quote and typographic apostrophes
    s = replace_all(s, "\xE2\x80\xB3", "''");  // ″
    // A double quote counts as two primes, so eps" compares equal to the table's "eps''".
    s = replace_all(s, "\"", "''");
    s = replace_all(s, "\xE2\x80\x99", "'");  // ’
    s = replace_all(s, "\xC2\xB4", "'");      // ´
    s = lower(ascii_spelling(s));
    s.erase(std::remove_if(
                s.begin(), s.end(),
                [](char c) { return c == ' ' || c == '_' || c == '-' || c == '.' || c == '*'; }),
            s.end());
    // Comes last, once case and separators are gone: "Epsilon_real" is "epsilonreal" by now and
    // leaves as "epsreal", a spelling the table holds.
    return replace_all(s, "epsilon", "eps");
}

// `name` must already be in normalized form, because only the header's text is normalized before
// the comparison; an entry with a capital or an underscore would never match.
struct Known {
    const char *name;
    Quantity quantity;
};

// Normalized names; "epsr" is the relative permittivity's usual subscript.
const Known kKnown[] = {
    {"frequency", Quantity::frequency},
    {"freq", Quantity::frequency},
    {"f", Quantity::frequency},
    {"eps'", Quantity::eps_real},
    {"e'", Quantity::eps_real},
    {"epsreal", Quantity::eps_real},
    {"epsr'", Quantity::eps_real},
    {"er'", Quantity::eps_real},
    {"eps1", Quantity::eps_real},
    {"realeps", Quantity::eps_real},
    {"epsre", Quantity::eps_real},
    {"eps'r", Quantity::eps_real},
    {"eps''", Quantity::eps_imag},
    {"e''", Quantity::eps_imag},
    {"epsimag", Quantity::eps_imag},
    {"epsr''", Quantity::eps_imag},
    {"er''", Quantity::eps_imag},
    {"eps2", Quantity::eps_imag},
    {"imageps", Quantity::eps_imag},
    {"epsim", Quantity::eps_imag},
    {"eps''r", Quantity::eps_imag},
    {"loss", Quantity::eps_imag},
    {"dielectricloss", Quantity::eps_imag},
    {"lossfactor", Quantity::eps_imag},
    {"sigma", Quantity::sigma_real},
    {"sigma'", Quantity::sigma_real},
    {"sigmareal", Quantity::sigma_real},
    {"sigmare", Quantity::sigma_real},
    {"sigma1", Quantity::sigma_real},
    {"conductivity", Quantity::sigma_real},
    {"realsigma", Quantity::sigma_real},
    // what must never be taken for one of the three by its place
    {"sigma''", Quantity::other},
    {"sigmaimag", Quantity::other},
    {"sigma2", Quantity::other},
    {"sigmaim", Quantity::other},
    {"tandelta", Quantity::other},
    {"tand", Quantity::other},
    {"tan", Quantity::other},
    {"losstangent", Quantity::other},
    {"m'", Quantity::other},
    {"m''", Quantity::other},
    {"modulusreal", Quantity::other},
    {"modulusimag", Quantity::other},
    {"z'", Quantity::other},
    {"z''", Quantity::other},
    {"zreal", Quantity::other},
    {"zimag", Quantity::other},
    {"impedance", Quantity::other},
    {"phase", Quantity::other},
    {"phi", Quantity::other},
    {"t", Quantity::other},
    {"temperature", Quantity::other},
    {"time", Quantity::other},
    {"omega", Quantity::other},
    {"c", Quantity::other},
    {"capacitance", Quantity::other},
    {"|eps|", Quantity::other},
    {"abseps", Quantity::other},
};

// Compares whole names, so "freq2" does not pass for "freq". A recognised quantity that is not
// fitted gives `other`, which callers can tell from `unknown`.
Quantity quantity_of(std::string_view name) {
    const std::string n = normalized(name);
    for (const Known &k : kKnown)
        if (n == k.name) return k.quantity;
    return Quantity::unknown;
}

// A unit written as a suffix of the name: "frequency_hz", "sigma_real_s_per_cm", "freq Hz".
struct Split {
    // Both are views into the field that was split and are valid only as long as its text; `unit`
    // is empty when no suffix was found.
    std::string_view name, unit;
};

Split split_suffix(std::string_view field) {
    // Only the comparison uses the lower-case copy. The pieces are cut from the original field,
    // since lower case would turn MHz into mhz and mHz into the same.
    const std::string l = lower(std::string(field));
    // These go first because they contain underscores themselves: cutting "sigma_real_s_per_cm" at
    // its last one would leave "cm". Here the 9-character suffix comes off, giving "sigma_real"
    // and "s_per_cm".
    for (const char *suffix : {"_s_per_cm", "_s_per_m", " s_per_cm", " s_per_m"}) {
        const std::size_t n = std::string_view(suffix).size();
        if (l.size() > n && l.compare(l.size() - n, n, suffix) == 0)
            return {field.substr(0, field.size() - n), field.substr(field.size() - n + 1)};
    }
    const std::size_t sep = field.find_last_of(" _");
    if (sep != std::string_view::npos && sep > 0) {
        const Unit u = parse_unit(field.substr(sep + 1));
        // A dimensionless ending stays in the name: "sigma_1" would otherwise lose its "1", but
        // whole it normalizes to "sigma1" and is found. A trailing separator gives no unit and is
        // left alone too.
        if (u != Unit::unknown && u != Unit::none && u != Unit::dimensionless)
            return {field.substr(0, sep), field.substr(sep + 1)};
    }
    return {field, {}};
}

}  // namespace

Unit parse_unit(std::string_view field) {
    field = trim(field);
    // brackets around the whole unit
    while (field.size() >= 2 && ((field.front() == '(' && field.back() == ')') ||
                                 (field.front() == '[' && field.back() == ']')))
        field = trim(field.substr(1, field.size() - 2));
    if (field.empty()) return Unit::none;
    std::string u(field);
    u = replace_all(u, "\xE2\x81\xBB\xC2\xB9", "-1");  // ⁻¹
    u = replace_all(u, "\xC2\xB7", "");                // ·
    u.erase(
        std::remove_if(u.begin(), u.end(), [](char c) { return c == ' ' || c == '^' || c == '.'; }),
        u.end());
    if (u == "Hz" || u == "hz" || u == "HZ") return Unit::hertz;
    if (u == "mHz") return Unit::millihertz;
    if (u == "kHz" || u == "khz" || u == "KHz" || u == "KHZ") return Unit::kilohertz;
    if (u == "MHz" || u == "mhz" || u == "MHZ") return Unit::megahertz;
    if (u == "GHz" || u == "ghz" || u == "GHZ") return Unit::gigahertz;
    const std::string l = lower(u);
    if (l == "rad/s" || l == "rads-1") return Unit::radians_per_second;
    if (l == "s/m" || l == "sm-1" || l == "s_per_m") return Unit::siemens_per_metre;
    if (l == "s/cm" || l == "scm-1" || l == "s_per_cm") return Unit::siemens_per_cm;
    if (l == "-" || l == "1" || l == "au" || l == "none" || l == "arbunits")
        return Unit::dimensionless;
    return Unit::unknown;
}

ColumnName classify_column(std::string_view field) {
    field = trim(field);
    ColumnName c;
    std::string_view name = field, unit;
    // the unit starts at the first bracket or slash: "sigma/(S/cm)", "f [Hz]"
    const std::size_t at = field.find_first_of("([/");
    if (at != std::string_view::npos && at > 0) {
        name = field.substr(0, at);
        // A slash is dropped but a bracket is kept, so that parse_unit can strip the matching
        // pair: "sigma/(S/cm)" passes on "(S/cm)" and "f [Hz]" passes on "[Hz]".
        unit = field.substr(field[at] == '/' ? at + 1 : at);
    } else {
        const Split s = split_suffix(field);
        name = s.name;
        unit = s.unit;
    }
    c.quantity = quantity_of(trim(name));
    if (c.quantity == Quantity::unknown && !unit.empty()) {
        // "eps'/eps0" or "f(x)": the whole field may be the name
        const Quantity whole = quantity_of(field);
        if (whole != Quantity::unknown) return {whole, Unit::none};
    }
    // An unreadable unit does not discard the quantity: "f [abc]" is still a frequency, with
    // Unit::unknown.
    c.unit = parse_unit(unit);
    return c;
}

// Multiply a column's value by this to get Hz: 2.5 in kHz gives 2500. Test for 0 first, or every
// frequency would collapse to zero.
double hertz_per(Unit unit) {
    switch (unit) {
        case Unit::none:
        case Unit::hertz: return 1;
        case Unit::millihertz: return 1e-3;
        case Unit::kilohertz: return 1e3;
        case Unit::megahertz: return 1e6;
        case Unit::gigahertz: return 1e9;
        default: return 0;
    }
}

const char *unit_symbol(Unit unit) {
    switch (unit) {
        case Unit::none: return "";
        case Unit::hertz: return "Hz";
        case Unit::millihertz: return "mHz";
        case Unit::kilohertz: return "kHz";
        case Unit::megahertz: return "MHz";
        case Unit::gigahertz: return "GHz";
        case Unit::radians_per_second: return "rad/s";
        case Unit::siemens_per_metre: return "S/m";
        case Unit::siemens_per_cm: return "S/cm";
        case Unit::dimensionless: return "-";
        case Unit::unknown: return "?";
    }
    return "?";
}

}  // namespace zavo_host
