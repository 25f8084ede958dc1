// Fuzzes the host's data-file reader with arbitrary bytes and options.
//
// Input bytes: a flags byte, then, if bit 1 of the flags is set, three column
// choices each ended by a NUL byte (a number from 1 or a header name, as
// --columns takes them); the rest is the file.  Bit 0 of the flags reads the
// third column as a conductivity in S/m (--sigma-si).
//
// Checked, beyond AddressSanitizer and UndefinedBehaviorSanitizer:
//   - an error carries the file name and a line within the input;
//   - a spectrum has at least one point, all four arrays of its size,
//     frequencies finite and > 0, eps' and eps'' finite, source lines
//     increasing and within the input;
//   - the same bytes with CRLF line ends made LF, or with a byte-order mark
//     in front, read the same (points, or the error and where it is);
//   - a spectrum written back as CSV reads back bit for bit;
//   - with --sigma-si, a spectrum is the plain reading of the same columns
//     with eps'' = sigma' / (2 pi f eps0).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sstream>

#include "csv_writer.h"
#include "data_file.h"
#include "fuzz_input.h"

namespace {

using zavo_host::DataOptions;
using zavo_host::Expected;
using zavo_host::InputError;
using zavo_host::Spectrum;
using zavo_host::read_spectrum;

const std::string kFile = "fuzz.csv";

std::size_t line_count(std::string_view bytes) {
    std::size_t n = 1;
    for (char c : bytes) n += c == '\n';
    return n;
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

bool same_points(const Spectrum &a, const Spectrum &b) { return same_values(a, b) && a.line == b.line; }

bool same_reading(const Expected<Spectrum> &a, const Expected<Spectrum> &b) {
    if (a.ok() != b.ok()) return false;
    return a.ok() ? same_points(a.value(), b.value()) : same_error(a.error(), b.error());
}

void check_reading(const Expected<Spectrum> &r, std::string_view bytes) {
    if (!r.ok()) {
        const InputError &e = r.error();
        FUZZ_CHECK(e.file == kFile, "an error names the file");
        FUZZ_CHECK(!e.message.empty(), "an error says what is wrong");
        FUZZ_CHECK(e.line <= line_count(bytes), "an error's line is within the input");
        FUZZ_CHECK(e.to_string().rfind(kFile + ":", 0) == 0, "a message starts with the file");
        return;
    }
    const Spectrum &s = r.value();
    FUZZ_CHECK(s.file == kFile, "a spectrum names its file");
    FUZZ_CHECK(s.size() >= 1, "a spectrum has a point");
    FUZZ_CHECK(s.eps_real.size() == s.size() && s.eps_imag.size() == s.size() &&
                   s.line.size() == s.size(),
               "the arrays of a spectrum have one size");
    for (std::size_t i = 0; i < s.size(); ++i) {
        FUZZ_CHECK(std::isfinite(s.frequency[i]) && s.frequency[i] > 0, "a finite positive frequency");
        FUZZ_CHECK(std::isfinite(s.eps_real[i]), "a finite eps'");
        FUZZ_CHECK(std::isfinite(s.eps_imag[i]), "a finite eps''");
        FUZZ_CHECK(s.line[i] >= 1 && s.line[i] <= line_count(bytes), "a source line within the input");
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

    const std::string lf = zavo_fuzz::lf_line_ends(bytes);
    if (lf.size() != bytes.size())
        FUZZ_CHECK(same_reading(read_spectrum(lf, kFile, options), r), "CRLF reads as LF");
    if (bytes.substr(0, 3) != "\xEF\xBB\xBF")
        FUZZ_CHECK(same_reading(read_spectrum("\xEF\xBB\xBF" + std::string(bytes), kFile, options), r),
                   "a byte-order mark changes nothing");

    if (!r.ok()) return 0;
    const Spectrum &s = r.value();
    std::ostringstream csv;
    zavo_host::write_spectrum_csv(csv, s);
    const Expected<Spectrum> again = read_spectrum(csv.str(), kFile);
    FUZZ_CHECK(again.ok() && same_values(again.value(), s), "a spectrum written as CSV reads back the same");

    if (options.sigma_si) {
        DataOptions plain = options;
        plain.sigma_si = false;
        const Expected<Spectrum> p = read_spectrum(bytes, kFile, plain);
        FUZZ_CHECK(p.ok(), "the plain reading of a conductivity spectrum succeeds");
        const Spectrum &q = p.value();
        FUZZ_CHECK(q.size() == s.size() && q.line == s.line, "the same rows with and without --sigma-si");
        for (std::size_t i = 0; i < s.size(); ++i) {
            FUZZ_CHECK(q.frequency[i] == s.frequency[i] && q.eps_real[i] == s.eps_real[i],
                       "--sigma-si leaves frequency and eps' alone");
            const double eps_imag = q.eps_imag[i] / (6.283185307179586 * q.frequency[i] * zavo_host::kEpsilon0SI);
            FUZZ_CHECK(zavo_fuzz::same_bits(&eps_imag, &s.eps_imag[i], 1), "eps'' from sigma' in S/m");
        }
    }
    return 0;
}
