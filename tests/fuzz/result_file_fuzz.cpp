// Fuzzes the reader of result files as start values.  The first byte picks
// the entry (0 to 3), the rest is the file's text.
//
// Checked, beyond AddressSanitizer and UndefinedBehaviorSanitizer:
//   - a text is read as a result file exactly when it is one (a JSON object
//     with a "fits" array), else the error says it is not;
//   - an error carries the file name and no line, and stays short;
//   - every entry read has a finite value, finite bounds with min <= max,
//     and a name no other entry has;
//   - the entries written back as a parameter file read back the same
//     through the parameter-file reader.

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "parameter_file.h"
#include "result_file.h"

namespace {

using zavo_host::ParameterEntry;
using zavo_host::ParameterFile;

const std::string kFile = "fuzz-result.json";

bool same_number(const std::optional<double> &a, const std::optional<double> &b) {
    return a.has_value() == b.has_value() && (!a || zavo_fuzz::same_bits(&*a, &*b, 1));
}

// The entries as a parameter file: each an object with every member given.
std::string as_parameter_file(const ParameterFile &file) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const ParameterEntry &e : file.entries) {
        nlohmann::ordered_json p = {{"value", *e.value}, {"vary", e.vary}};
        if (e.min) p["min"] = *e.min;
        if (e.max) p["max"] = *e.max;
        if (e.no_min) p["min"] = nullptr;
        if (e.no_max) p["max"] = nullptr;
        if (e.log) p["log"] = *e.log;
        root[e.name] = p;
    }
    return root.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t entry = data[0] % 4;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const bool is_result = zavo_host::is_result_file(text);
    const auto r = zavo_host::read_result_start(text, kFile, entry);
    if (!r) {
        FUZZ_CHECK(r.error().file == kFile, "the error names the file");
        FUZZ_CHECK(r.error().line == 0 && r.error().column == 0,
                   "no line in a result file's error");
        FUZZ_CHECK(is_result == (r.error().message != "not a result file (no \"fits\" array)"),
                   "'not a result file' exactly for what is none");
        FUZZ_CHECK(r.error().message.size() < 400, "a short message, whatever the names");
        return 0;
    }
    FUZZ_CHECK(is_result, "read only what is a result file");
    const ParameterFile &file = r.value().parameters;
    std::set<std::string> names;
    for (const ParameterEntry &e : file.entries) {
        FUZZ_CHECK(e.value && std::isfinite(*e.value), "a finite value");
        FUZZ_CHECK(!e.min || std::isfinite(*e.min), "a finite lower bound");
        FUZZ_CHECK(!e.max || std::isfinite(*e.max), "a finite upper bound");
        FUZZ_CHECK(!e.min || !e.max || *e.min <= *e.max, "min <= max");
        FUZZ_CHECK(names.insert(e.name).second, "no name twice");
    }
    const auto back = zavo_host::read_parameter_file(as_parameter_file(file), kFile);
    FUZZ_CHECK(back.ok(), "the entries read back as a parameter file");
    FUZZ_CHECK(back.value().entries.size() == file.entries.size(), "as many entries read back");
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
        const ParameterEntry &a = file.entries[i], &b = back.value().entries[i];
        FUZZ_CHECK(a.name == b.name && same_number(a.value, b.value) && a.vary == b.vary &&
                       same_number(a.min, b.min) && same_number(a.max, b.max) &&
                       a.no_min == b.no_min && a.no_max == b.no_max && a.log == b.log,
                   "the same entry read back");
    }
    return 0;
}
