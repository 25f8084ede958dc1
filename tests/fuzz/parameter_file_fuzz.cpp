// Fuzzes the host's parameter-file reader with arbitrary text.
//
// Checked, beyond AddressSanitizer and UndefinedBehaviorSanitizer:
//   - an error carries the file name, a line within the text and a column
//     exactly when it has a line, and a message of at most 400 bytes;
//   - every entry read has finite numbers, min <= max, a name no other entry
//     has, and a position where its name is written (as a JSON string,
//     escapes and all), the entries in the order of the file;
//   - the entries written back as a parameter file read back the same;
//   - the same text with CRLF line ends made LF reads the same entries, or
//     fails on the same line;
//   - the entries resolved against function 0 or 1 of the built plug-in and
//     fitted to a small spectrum (8 points, two starts) never crash: the fit
//     ends as a result or, for a start the model cannot be compared with
//     the data at, as a HostError; a converged result has finite values and
//     chi2; a parameter held at a bound sits on it; one without a standard
//     error is not free; the result file has no null.

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "fit.h"
#include "fuzz_input.h"
#include "parameter_file.h"
#include "parameters.h"
#include "plugin.h"
#include "result_json.h"

namespace {

using zavo_host::Expected;
using zavo_host::InputError;
using zavo_host::ParameterEntry;
using zavo_host::ParameterFile;
using zavo_host::read_parameter_file;

const std::string kFile = "fuzz.json";

// The lines of `text`, without their '\n'.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

bool same_number(const std::optional<double> &a, const std::optional<double> &b) {
    return a.has_value() == b.has_value() && (!a || zavo_fuzz::same_bits(&*a, &*b, 1));
}

bool same_entries(const ParameterFile &a, const ParameterFile &b) {
    if (a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const ParameterEntry &x = a.entries[i], &y = b.entries[i];
        if (x.name != y.name || !same_number(x.value, y.value) || x.vary != y.vary ||
            !same_number(x.min, y.min) || !same_number(x.max, y.max) || x.log != y.log ||
            x.no_min != y.no_min || x.no_max != y.no_max)
            return false;
    }
    return true;
}

// The JSON string that starts `rest` (at its first character, a quote), or
// "<none>": the shortest prefix ending in a quote that is a JSON string.
std::string string_at(std::string_view rest) {
    if (rest.empty() || rest.front() != '"') return "<none>";
    for (std::size_t end = rest.find('"', 1); end != std::string_view::npos;
         end = rest.find('"', end + 1)) {
        const auto token = nlohmann::json::parse(rest.substr(0, end + 1), nullptr, false);
        if (token.is_string()) return token.get<std::string>();
    }
    return "<none>";
}

void check_position(std::size_t line, std::size_t column,
                    const std::vector<std::string_view> &lines) {
    FUZZ_CHECK((line == 0) == (column == 0), "a column exactly when there is a line");
    FUZZ_CHECK(line <= lines.size(), "a line within the text");
    if (line != 0) FUZZ_CHECK(column <= lines[line - 1].size() + 1, "a column within its line");
}

void check_reading(const Expected<ParameterFile> &r, std::string_view text) {
    const std::vector<std::string_view> lines = lines_of(text);
    if (!r.ok()) {
        const InputError &e = r.error();
        FUZZ_CHECK(e.file == kFile, "an error names the file");
        FUZZ_CHECK(!e.message.empty(), "an error says what is wrong");
        // names and what the parser read last are shown cut, whatever their length
        FUZZ_CHECK(e.message.size() <= 400, "an error message is short");
        check_position(e.line, e.column, lines);
        return;
    }
    FUZZ_CHECK(r.value().file == kFile, "a parameter file names its file");
    std::set<std::string> names;
    std::pair<std::size_t, std::size_t> previous{0, 0};
    for (const ParameterEntry &e : r.value().entries) {
        FUZZ_CHECK(names.insert(e.name).second, "each name once");
        for (const std::optional<double> &v : {e.value, e.min, e.max})
            FUZZ_CHECK(!v || std::isfinite(*v), "finite numbers");
        FUZZ_CHECK(!(e.min && e.max) || *e.min <= *e.max, "min <= max");
        FUZZ_CHECK(e.line != 0, "an entry has a position");
        check_position(e.line, e.column, lines);
        FUZZ_CHECK(previous < std::make_pair(e.line, e.column), "entries in the order of the file");
        previous = {e.line, e.column};
        FUZZ_CHECK(string_at(lines[e.line - 1].substr(e.column - 1)) == e.name,
                   "an entry's position is where its name is written");
    }
}

// The entries as a parameter file: every member written out.
std::string as_json(const ParameterFile &file) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const ParameterEntry &e : file.entries) {
        nlohmann::ordered_json setting = {{"vary", e.vary}};
        if (e.value) setting["value"] = *e.value;
        if (e.min) setting["min"] = *e.min;
        if (e.max) setting["max"] = *e.max;
        if (e.no_min) setting["min"] = nullptr;
        if (e.no_max) setting["max"] = nullptr;
        if (e.log) setting["log"] = *e.log;
        root[e.name] = setting;
    }
    return root.dump();
}

// 8 points from 10 mHz to 10 MHz of function `index` at a vector with every
// element on, so that any parameter can matter.
const zavo_host::Spectrum &small_spectrum(const zavo_host::Plugin &plugin, uint32_t index) {
    static zavo_host::Spectrum spectra[2];
    zavo_host::Spectrum &s = spectra[index];
    if (!s.frequency.empty()) return s;
    const double vector[25] = {1e5, 1e-10, 0.1,  0.9, 1000, 1e-8, 0.2,  1, 1e-8, 1e4, 0.6, 3,   5,
                               0.2, 0.8,   1e-5, 2,   0,    1,    0.01, 1, 0.5,  0.5, 1,   1e-6};
    s.file = "small.csv";
    for (int k = 0; k < 8; ++k) s.frequency.push_back(std::pow(10.0, -2 + 9.0 * k / 7));
    std::vector<double> model(16);
    FUZZ_CHECK(plugin.calculate(index, s.frequency, vector, model.data()) == FITFUNC_OK,
               "the spectrum evaluates");
    for (std::size_t i = 0; i < 8; ++i) {
        s.eps_real.push_back(model[2 * i] * (1 + 0.01 * std::sin(3.0 * static_cast<double>(i))));
        s.eps_imag.push_back(model[2 * i + 1] *
                             (1 + 0.01 * std::cos(5.0 * static_cast<double>(i))));
        s.line.push_back(i + 2);
    }
    return s;
}

void check_fit(const ParameterFile &file, uint32_t index) {
    using namespace zavo_host;
    static const Plugin plugin(ZAVO_PLUGIN_PATH);
    static const FunctionInfo functions[2] = {plugin.describe(0), plugin.describe(1)};
    const FunctionInfo &function = functions[index];
    const Expected<ParameterSetup> setup = resolve_parameters(file, function);
    if (!setup.ok()) return;
    const Spectrum &spectrum = small_spectrum(plugin, index);
    FitOptions options;
    options.starts = 2;
    options.threads = 1;
    options.max_iterations = 20;
    if (check_fittable(spectrum, setup.value(), options.weighting)) return;
    FitResult fit;
    try {
        fit = fit_spectrum(plugin, function, spectrum, setup.value(), options);
    } catch (const HostError &) {
        return;  // a start the model cannot be compared with the data at
    }
    FUZZ_CHECK(fit.values.size() == function.parameters.size(), "every parameter has a value");
    for (std::size_t i = 0; i < fit.values.size(); ++i) {
        const ParameterSetting &s = setup.value()[i];
        const ParameterStatus status = fit.status[i];
        FUZZ_CHECK((status == ParameterStatus::fixed) == !s.vary, "fixed exactly when not varied");
        if (fit.converged)
            FUZZ_CHECK(std::isfinite(fit.values[i]), "a converged fit has finite values");
        if (status == ParameterStatus::at_lower)
            FUZZ_CHECK(std::fabs(fit.values[i] - s.min) <= 1e-9 * std::max(1.0, std::fabs(s.min)),
                       "held at the lower bound");
        if (status == ParameterStatus::at_upper)
            FUZZ_CHECK(std::fabs(fit.values[i] - s.max) <= 1e-9 * std::max(1.0, std::fabs(s.max)),
                       "held at the upper bound");
        if (status != ParameterStatus::free && status != ParameterStatus::fixed)
            FUZZ_CHECK(std::isnan(fit.errors[i]), "a standard error only for a free parameter");
    }
    if (fit.converged) FUZZ_CHECK(std::isfinite(fit.chi2), "a converged fit has a finite chi2");
    FUZZ_CHECK(
        results_to_json(function, options.weighting, {fit}).find("null") == std::string::npos,
        "no null in the result file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Expected<ParameterFile> r = read_parameter_file(text, kFile);
    check_reading(r, text);

    const std::string lf = zavo_fuzz::lf_line_ends(text);
    if (lf.size() != text.size()) {
        const Expected<ParameterFile> l = read_parameter_file(lf, kFile);
        FUZZ_CHECK(l.ok() == r.ok(), "CRLF reads as LF");
        if (r.ok())
            FUZZ_CHECK(same_entries(l.value(), r.value()), "CRLF reads the same entries as LF");
        else FUZZ_CHECK(l.error().line == r.error().line, "CRLF fails on the line LF fails on");
    }

    if (!r.ok()) return 0;
    const std::string written = as_json(r.value());
    const Expected<ParameterFile> again = read_parameter_file(written, kFile);
    FUZZ_CHECK(again.ok() && same_entries(again.value(), r.value()),
               "the entries written as a parameter file read back the same");
    check_fit(r.value(), static_cast<uint32_t>(size % 2));
    return 0;
}
