// Fuzzes the host's data-file reader with arbitrary bytes and options.
//
// Input bytes: a flags byte, then, if bit 1 of the flags is set, three column
// choices each ended by a NUL byte (a number from 1 or a header name, as
// --columns takes them); the rest is the file.  Bit 0 of the flags reads the
// third column as a conductivity in S/m (--sigma-si).
//
// Checked, beyond AddressSanitizer and UndefinedBehaviorSanitizer:
//   - an error carries the file name and a line within the input, and a
//     message of at most 400 bytes;
//   - a spectrum has at least one point, all four arrays of its size,
//     frequencies finite and > 0, eps' and eps'' finite, source lines
//     increasing and within the input;
//   - the same bytes with CRLF and CR line ends made LF (unless UTF-16), or
//     with a UTF-8 byte-order mark in front, read the same (points, or the
//     error and where it is);
//   - a spectrum written back in each dialect the reader accepts (comma,
//     semicolon or tab with a decimal comma, blanks, a sep= line, a preamble
//     and units row, trailing empty fields, CR line ends, UTF-16 either way,
//     columns by name in another order, quotes) reads back bit for bit;
//   - with --sigma-si and all three columns chosen, a spectrum is the plain reading of
//     the same columns with eps'' = sigma' / (omega eps0), S/m made S/cm.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../host/data_dialects.h"
#include "data_file.h"
#include "fuzz_input.h"
#include "vacuum_permittivity.h"

namespace {

using zavo_host::DataOptions;
using zavo_host::Expected;
using zavo_host::InputError;
using zavo_host::read_spectrum;
using zavo_host::Spectrum;

const std::string kFile = "fuzz.csv";

// Lines end at LF, CRLF or CR; in UTF-16 each line end holds one of those bytes.
std::size_t line_count(std::string_view bytes) {
    std::size_t n = 1;
    for (char c : bytes) n += c == '\n' || c == '\r';
    return n;
}

// `text` with every line end LF.
std::string lf_only(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') out += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n') out += '\n';
    }
    return out;
}

bool utf16(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

bool same_error(const InputError &a, const InputError &b) {
    return a.file == b.file && a.line == b.line && a.column == b.column && a.message == b.message;
}

bool same_values(const Spectrum &a, const Spectrum &b) {
    return a.size() == b.size() &&
           zavo_fuzz::same_bits(a.frequency.data(), b.frequency.data(), a.size()) &&
           zavo_fuzz::same_bits(a.eps_real.data(), b.eps_real.data(), a.size()) &&
           zavo_fuzz::same_bits(a.eps_imag.data(), b.eps_imag.data(), a.size());
}

bool same_points(const Spectrum &a, const Spectrum &b) {
    return same_values(a, b) && a.line == b.line;
}

bool same_reading(const Expected<Spectrum> &a, const Expected<Spectrum> &b) {
    if (a.ok() != b.ok()) return false;
    return a.ok() ? same_points(a.value(), b.value()) : same_error(a.error(), b.error());
}

void check_reading(const Expected<Spectrum> &r, std::string_view bytes) {
    if (!r.ok()) {
        const InputError &e = r.error();
        FUZZ_CHECK(e.file == kFile, "an error names the file");
        FUZZ_CHECK(!e.message.empty(), "an error says what is wrong");
        // fields and names are shown cut, whatever their length
        FUZZ_CHECK(e.message.size() <= 400, "an error message is short");
        FUZZ_CHECK(e.line <= line_count(bytes), "an error's line is within the input");
        FUZZ_CHECK(e.to_string().rfind(kFile + ":", 0) == 0, "a message starts with the file");
        return;
    }
    const Spectrum &s = r.value();
    FUZZ_CHECK(s.file == kFile, "a spectrum names its file");
    FUZZ_CHECK(s.size() >= 1, "a spectrum has a point");
    FUZZ_CHECK(
        s.eps_real.size() == s.size() && s.eps_imag.size() == s.size() && s.line.size() == s.size(),
        "the arrays of a spectrum have one size");
    for (std::size_t i = 0; i < s.size(); ++i) {
        FUZZ_CHECK(std::isfinite(s.frequency[i]) && s.frequency[i] > 0,
                   "a finite positive frequency");
        FUZZ_CHECK(std::isfinite(s.eps_real[i]), "a finite eps'");
        FUZZ_CHECK(std::isfinite(s.eps_imag[i]), "a finite eps''");
        FUZZ_CHECK(s.line[i] >= 1 && s.line[i] <= line_count(bytes),
                   "a source line within the input");
        FUZZ_CHECK(i == 0 || s.line[i] > s.line[i - 1], "source lines in increasing order");
    }
}

// Takes a NUL-ended field off the front of `in` (all of it if there is no NUL).
std::string take_field(std::string_view &in) {
    const std::size_t end = in.find('\0');
    std::string field(in.substr(0, end));
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char *>(data), size);
    const unsigned flags = in.empty() ? 0u : static_cast<unsigned char>(in.front());
    if (!in.empty()) in.remove_prefix(1);
    DataOptions options;
    options.sigma_si = (flags & 1) != 0;
    if ((flags & 2) != 0)
        for (std::string &column : options.columns) column = take_field(in);
    const std::string_view bytes = in;

    const Expected<Spectrum> r = read_spectrum(bytes, kFile, options);
    check_reading(r, bytes);

    const std::string lf = lf_only(bytes);
    if (lf != bytes && !utf16(bytes))
        FUZZ_CHECK(same_reading(read_spectrum(lf, kFile, options), r), "CRLF and CR read as LF");
    if (bytes.substr(0, 3) != "\xEF\xBB\xBF")
        FUZZ_CHECK(
            same_reading(read_spectrum("\xEF\xBB\xBF" + std::string(bytes), kFile, options), r),
            "a byte-order mark changes nothing");

    if (!r.ok()) return 0;
    const Spectrum &s = r.value();
    for (const zavo_test::DataDialect &dialect : zavo_test::data_dialects()) {
        const Expected<Spectrum> again = read_spectrum(dialect.write(s), kFile);
        if (!(again.ok() && same_values(again.value(), s))) {
            std::fprintf(stderr, "dialect %s\n", dialect.name);
            FUZZ_CHECK(false, "a spectrum written in each dialect reads back the same bits");
        }
    }

    if (options.sigma_si && zavo_host::chooses_columns(options)) {
        DataOptions plain = options;
        plain.sigma_si = false;
        const Expected<Spectrum> p = read_spectrum(bytes, kFile, plain);
        FUZZ_CHECK(p.ok(), "the plain reading of a conductivity spectrum succeeds");
        const Spectrum &q = p.value();
        FUZZ_CHECK(q.size() == s.size() && q.line == s.line,
                   "the same rows with and without --sigma-si");
        for (std::size_t i = 0; i < s.size(); ++i) {
            FUZZ_CHECK(q.frequency[i] == s.frequency[i] && q.eps_real[i] == s.eps_real[i],
                       "--sigma-si leaves frequency and eps' alone");
            const double eps_imag = zavo_host::loss_from_conductivity(
                zavo_host::per_cm_from_per_metre(q.eps_imag[i]), q.frequency[i]);
            FUZZ_CHECK(zavo_fuzz::same_bits(&eps_imag, &s.eps_imag[i], 1),
                       "eps'' from sigma' in S/m");
        }
    }
    return 0;
}
