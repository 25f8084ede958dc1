// The module's files: result and parameter files read and written as the
// program reads and writes them, and data files read by the program's reader.
#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zavo_python {

// JSON text as the host writes it: two spaces an indent, a newline at the end.
std::string host_layout(const std::string &json_text);

// A result file's text, or the host's error if `path` holds none.
std::string read_result_file(const std::string &path);

// A parameter file's text, checked as --params checks its form.  A result
// file, which --params takes too, is named as one: its members are no
// parameters, and load_results and save_results read and write it.
std::string checked_parameter_file(const std::string &text, const std::string &name);

// `text` as a str: a byte that is not UTF-8 (a file's name may hold any,
// on Linux) is U+FFFD, not the end of the conversion.
pybind11::object decoded(const std::string &text);

// Writes `text` to `path` as the program writes its outputs; what the
// program warns of on stderr (a temporary file it could not remove) is a
// UserWarning at `stacklevel`, as warnings.warn takes it where the module's
// function is called, given once the writing is over, failed or not.
void write_output(const std::string &path, const std::string &text, int stacklevel);

// Columns as --columns takes them: numbers from 1 or header names.
using Column = std::variant<long long, std::string>;

// A data file's frequency, eps' and eps'' as float64 arrays, read as the
// program reads it; the reader's messages name this function's keyword
// arguments.
pybind11::tuple read_spectrum_file(const std::filesystem::path &file,
                                   const std::optional<std::vector<Column>> &columns,
                                   bool sigma_si);

}  // namespace zavo_python
