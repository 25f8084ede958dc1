#include "files.h"

#include <pybind11/numpy.h>

#include <nlohmann/json.hpp>

#include "data_file.h"
#include "errors.h"
#include "input_file.h"
#include "output_file.h"
#include "parameter_file.h"
#include "real_array.h"
#include "result_file.h"

namespace py = pybind11;
using namespace zavo_host;

namespace zavo_python {

std::string host_layout(const std::string &json_text) {
    return nlohmann::ordered_json::parse(json_text).dump(2) + "\n";
}

std::string read_result_file(const std::string &path) {
    std::string text = read_whole_file(path);
    if (!is_result_file(text))
        throw HostError(path + ": not a result file (a JSON object with a \"fits\" array)");
    return text;
}

std::string checked_parameter_file(const std::string &text, const std::string &name) {
    if (is_result_file(text))
        throw HostError(name + ": a result file, not a parameter file (load_results and " +
                        "save_results read and write result files)");
    Expected<ParameterFile> file = read_parameter_file(text, name);
    if (!file) throw HostError(file.error());
    return text;
}

py::object decoded(const std::string &text) {
    return py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace"));
}

void write_output(const std::string &path, const std::string &text, int stacklevel) {
    std::vector<std::string> warnings;
    const auto warn = [&] {
        const py::object to_python = py::module_::import("warnings").attr("warn");
        for (const std::string &w : warnings)
            to_python(decoded(w), py::handle(PyExc_UserWarning), stacklevel);
    };
    try {
        write_file_atomically(path, text, [&](const std::string &w) { warnings.push_back(w); });
    } catch (...) {
        warn();
        throw;
    }
    warn();
}

py::tuple read_spectrum_file(const std::filesystem::path &file,
                             const std::optional<std::vector<Column>> &columns, bool sigma_si) {
    const std::string path = file.string();
    DataOptions options;
    options.sigma_si = sigma_si;
    // the reader's messages name this function's keyword arguments
    options.names = {"columns", "columns=[F, E1, E2]", "sigma_si=True"};
    if (columns) {
        if (columns->size() != 3)
            throw py::value_error("columns: expected three (frequency, eps', eps'')");
        for (std::size_t q = 0; q < 3; ++q) {
            const Column &c = (*columns)[q];
            options.columns[q] = std::holds_alternative<long long>(c)
                                     ? std::to_string(std::get<long long>(c))
                                     : std::get<std::string>(c);
            if (options.columns[q].empty())
                throw py::value_error(std::string("columns: ") + kEmptyColumn);
        }
    }
    Expected<Spectrum> s = read_spectrum(read_whole_file(path), path, options);
    if (!s) throw HostError(s.error());
    auto array = [](const std::vector<double> &v) {
        return Array(static_cast<py::ssize_t>(v.size()), v.data());
    };
    return py::make_tuple(array(s.value().frequency), array(s.value().eps_real),
                          array(s.value().eps_imag));
}

}  // namespace zavo_python
