// The Python module's native part, zavo._zavo: the host's own plug-in
// loader, spectrum reader, fit engine, estimates and model choice, readers
// and writers of result and parameter files and report, bound as they are.
// Nothing here computes; the pure-Python layer (zavo/__init__.py) adds the
// conveniences.
//
// Every evaluation and fit runs with the GIL released: the plug-in is
// reentrant and a fit touches no Python object.  Ctrl-C stops a fit or
// the estimates of guess (interruptible.h).
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <array>
#include <climits>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "auto_model.h"
#include "auto_report.h"
#include "data_file.h"
#include "elementwise.h"
#include "errors.h"
#include "files.h"
#include "fit.h"
#include "fit_option_names.h"
#include "fit_window.h"
#include "input_file.h"
#include "inputs.h"
#include "interruptible.h"
#include "output_file.h"
#include "parameter_file.h"
#include "parameter_writer.h"
#include "parameters.h"
#include "plugin.h"
#include "plugin_search.h"
#include "provenance.h"
#include "real_array.h"
#include "report.h"
#include "result_entry.h"
#include "result_file.h"
#include "result_json.h"
#include "sha256.h"
#include "weighting.h"

namespace py = pybind11;
using namespace zavo_host;
using zavo_python::Array;
using zavo_python::checked_parameter_file;
using zavo_python::decoded;
using zavo_python::host_layout;
using zavo_python::interruptible;
using zavo_python::read_result_file;
using zavo_python::read_spectrum_file;
using zavo_python::real_array;
using zavo_python::write_output;

namespace {

// A function of a loaded plug-in; keeps the library loaded.
struct Function {
    std::shared_ptr<const Plugin> plugin;
    FunctionInfo info;
};

// A property of a function: one member of each of its parameters, in order.
template <typename T>
auto each_parameter(T ParameterInfo::*member) {
    return [member](const Function &f) {
        std::vector<T> values;
        for (const ParameterInfo &p : f.info.parameters) values.push_back(p.*member);
        return values;
    };
}

// Where the module looks for the plug-in.  The host's own description names
// the files relative to the program; the module looks relative to itself, so
// its files are named in full.
std::string plugin_search() {
    std::string where = "$ZAVO_PLUGIN";
    for (const std::string &path : plugin_paths_beside_binary()) where += ", else " + path;
    return where + ", else " ZAVO_PLUGIN_SONAME " by the loader's search";
}

// Paths come as str or any os.PathLike.  Where the search finds nothing, the
// message names what a Python caller can do (the host's names --plugin).
std::shared_ptr<Plugin> load(const std::optional<std::filesystem::path> &path) {
    const std::string file = path ? path->string() : default_plugin_path();
    if (path && file.empty()) throw py::value_error("path: empty, naming no plug-in");
    if (file.empty())
        throw HostError("no plug-in found (looked for " + plugin_search() +
                        "): name one with zavo.Plugin(path) or ZAVO_PLUGIN");
    return std::make_shared<Plugin>(file);
}

Function function_of(const std::shared_ptr<const Plugin> &plugin,
                     const std::string &index_or_name) {
    return Function{plugin, plugin->find(index_or_name)};
}

std::vector<double> to_vector(const Array &a) {
    return std::vector<double>(a.data(), a.data() + a.size());
}

// The parameter vector in catalogue order: the descriptor's defaults, with
// the named ones (any spelling the parameter file accepts, each a number or,
// as in a parameter file, an object with its "value") or all of them (a
// sequence) replaced.  A result entry gives its fitted values, read as
// `zavo eval --params result.json` reads them (an entry of another function
// refused).
std::vector<double> parameter_vector(const Function &f, const py::object &params) {
    const FunctionInfo &info = f.info;
    if (py::isinstance<py::dict>(params) &&
        py::module_::import("zavo._files").attr("_entry")(params).cast<bool>()) {
        py::dict file;
        file["fits"] = py::make_tuple(params);
        const std::string text = py::module_::import("json")
                                     .attr("dumps")(file, py::arg("allow_nan") = false)
                                     .cast<std::string>();
        const ParameterSetup setup = parameters_from_text(text, "params", info, *f.plugin);
        return values_of(setup);
    }
    std::vector<double> values;
    for (const ParameterInfo &p : info.parameters) values.push_back(p.default_value);
    if (params.is_none()) return values;
    if (py::isinstance<py::dict>(params)) {
        std::vector<bool> named(values.size(), false);
        for (const auto &item : params.cast<py::dict>()) {
            const std::string name = py::str(item.first);
            const ParameterInfo *p = find_parameter(info, name);
            if (p == nullptr)
                throw py::key_error("'" + info.name + "' has no parameter '" + name + "'");
            const std::size_t at = static_cast<std::size_t>(p->position);
            if (named[at])
                throw py::value_error("parameter '" + name + "': named twice: it is " + p->name +
                                      (p->ascii == p->name ? "" : " (" + p->ascii + ")"));
            named[at] = true;
            py::object value = py::reinterpret_borrow<py::object>(item.second);
            if (py::isinstance<py::dict>(value) && value.cast<py::dict>().contains("value"))
                value = value.cast<py::dict>()["value"];
            try {
                values[at] = value.cast<double>();
            } catch (const py::cast_error &) {
                throw py::type_error("parameter '" + name +
                                     "': expected a number, or an object "
                                     "with its \"value\", not " +
                                     std::string(py::str(py::type::of(value).attr("__name__"))));
            }
        }
        return values;
    }
    std::vector<double> given;
    try {
        given = params.cast<std::vector<double>>();
    } catch (const py::cast_error &) {
        throw py::type_error("params: expected a dict of parameter values or a sequence of " +
                             std::to_string(values.size()) + " numbers, not " +
                             std::string(py::str(py::type::of(params).attr("__name__"))));
    }
    if (given.size() != values.size())
        throw py::value_error("'" + info.name + "' takes " + std::to_string(values.size()) +
                              " parameters, " + std::to_string(given.size()) + " given");
    return given;
}

// eps' and eps'' at every frequency, in the shape of `frequency`.
py::tuple evaluate_arrays(const Function &f, const py::object &given, const py::object &params) {
    const Array frequency = real_array(given, "freq");
    const std::vector<double> values = parameter_vector(f, params);
    // the plug-in's point count is an int32_t
    if (frequency.size() > INT32_MAX) throw py::value_error("more than 2^31 - 1 frequencies");
    const std::vector<double> freq = to_vector(frequency);
    std::vector<double> out;
    {
        py::gil_scoped_release unlocked;
        out = evaluate(*f.plugin, f.info, freq, values);
    }
    std::vector<py::ssize_t> shape(frequency.shape(), frequency.shape() + frequency.ndim());
    Array e1(shape), e2(shape);
    double *r = e1.mutable_data(), *i = e2.mutable_data();
    for (std::size_t k = 0; k < freq.size(); ++k) {
        r[k] = out[2 * k];
        i[k] = out[2 * k + 1];
    }
    return py::make_tuple(e1, e2);
}

// A spectrum from arrays, held to what the data-file reader accepts.
Spectrum spectrum_of(const py::object &freq_given, const py::object &e1_given,
                     const py::object &e2_given, const std::string &name) {
    const Array frequency = real_array(freq_given, "freq");
    const Array e1 = real_array(e1_given, "e1");
    const Array e2 = real_array(e2_given, "e2");
    if (frequency.ndim() != 1 || e1.ndim() != 1 || e2.ndim() != 1 ||
        frequency.size() != e1.size() || frequency.size() != e2.size())
        throw py::value_error("freq, e1 and e2 must be one-dimensional and of one length");
    if (frequency.size() == 0) throw py::value_error("the spectrum has no points");
    if (frequency.size() > INT32_MAX) throw py::value_error("more than 2^31 - 1 points");
    Spectrum s;
    s.file = name;
    s.frequency = to_vector(frequency);
    s.eps_real = to_vector(e1);
    s.eps_imag = to_vector(e2);
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (!(s.frequency[k] > 0 && std::isfinite(s.frequency[k])))
            throw py::value_error("point " + std::to_string(k) +
                                  ": the frequency must be finite and > 0");
        if (!std::isfinite(s.eps_real[k]) || !std::isfinite(s.eps_imag[k]))
            throw py::value_error("point " + std::to_string(k) + ": eps' and eps'' must be finite");
        s.line.push_back(k + 1);
    }
    return s;
}

// A name among `names`, or a ValueError naming them all.
template <typename T>
T choice(const char *what, const std::string &name, std::optional<T> parsed,
         const std::vector<std::string> &names) {
    if (parsed) return *parsed;
    std::string known;
    for (const std::string &n : names) known += (known.empty() ? "" : ", ") + n;
    throw py::value_error(std::string(what) + " '" + name + "': expected one of " + known);
}

// The command's options: `zavo fit`'s defaults where Python passes None.
struct FitArguments {
    std::string weight;
    int max_iterations;
    std::optional<int> starts, threads;
    std::string differences, loss;
    double loss_scale;
};

FitOptions fit_options(const FitArguments &a) {
    FitOptions o;
    o.weighting = choice("weight", a.weight, parse_weighting(a.weight), weighting_names());
    if (a.max_iterations < 1) throw py::value_error("max_iterations must be a positive integer");
    o.max_iterations = a.max_iterations;
    if (a.starts && *a.starts < 1)
        throw py::value_error(
            "starts must be a positive integer, or None for the default (1 with up to " +
            std::to_string(kSingleStartUpTo) + " varied parameters, else up to " +
            std::to_string(kDefaultStarts) + " in waves until the starts agree)");
    o.starts = a.starts.value_or(0);
    if (a.threads && *a.threads < 1)
        throw py::value_error("threads must be a positive integer, or None for one per core");
    o.threads = a.threads.value_or(0);
    o.differences =
        choice("differences", a.differences, parse_differences(a.differences), differences_names());
    o.loss = choice("loss", a.loss, parse_loss(a.loss), loss_names());
    if (!(a.loss_scale > 0) || !std::isfinite(a.loss_scale))
        throw py::value_error("loss_scale must be a positive number");
    o.loss_scale = a.loss_scale;
    return o;
}

// How an entry made from Python arrays was made: the plug-in as the program
// records it, the arrays' bytes (freq, e1, e2 as float64, in that order) for
// the data's checksum, the process's own command line.
FitProvenance provenance_of(const Function &f, const Spectrum &s,
                            const std::vector<std::string> &command_line, const FitWindow &window) {
    std::string bytes;
    for (const std::vector<double> *v : {&s.frequency, &s.eps_real, &s.eps_imag})
        bytes.append(reinterpret_cast<const char *>(v->data()), v->size() * sizeof(double));
    return zavo_host::provenance_of(*f.plugin, sha256_hex(bytes), command_line, window,
                                    "zavo Python module");
}

// The points inside the window, or the program's error when there are none.
Spectrum windowed_spectrum(const Spectrum &s, const FitWindow &window) {
    if (!(window.min <= window.max)) throw py::value_error("fmin is above fmax");
    Spectrum fitted = windowed(s, window);
    if (fitted.size() == 0) throw HostError(no_point_inside(window, "fmin=", "fmax="));
    return fitted;
}

// Why arrays cannot be fitted: where the reader's errors name a file's line,
// an array's point is named by its index, as spectrum_of's errors name it
// (the line kept for each point is its index + 1).
HostError unfittable(const InputError &error) {
    std::string where = error.file.empty() ? "" : error.file + ": ";
    if (error.line != 0) where += "point " + std::to_string(error.line - 1) + ": ";
    return HostError(where + error.message);
}

// One fit, as the command line runs it: `params_json` is a parameter file's
// text, or a result file's (its first entry's values, vary flags and
// bounds are the start; the command line then runs one start unless told);
// with `automatic`, the elements and start values come from the data and
// the parameter file overrides them.  The result is the JSON text of a
// result file holding this one fit, with the record of how it was made.
std::string fit(const Function &f, const py::object &frequency, const py::object &e1,
                const py::object &e2, const std::string &params_json, FitArguments arguments,
                const std::string &name, const FitWindow &window, bool automatic,
                const std::vector<std::string> &command_line) {
    const Spectrum spectrum = spectrum_of(frequency, e1, e2, name);
    const Spectrum fitted = windowed_spectrum(spectrum, window);
    const std::vector<FitProvenance> provenance = {
        provenance_of(f, spectrum, command_line, window)};
    if (automatic) {
        const FitOptions options = fit_options(arguments);
        const ParameterOverrides overrides =
            parameter_overrides_from_text(params_json, "params", f.info, *f.plugin);
        // the parameter file's error names its line, not a point of the arrays
        refuse_start_outside_bounds(overrides.setup);
        if (std::optional<InputError> error =
                check_fittable(fitted, overrides.setup, options.weighting))
            throw unfittable(*error);
        const int jobs = options.threads > 0
                             ? options.threads
                             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        return interruptible([&](const std::function<bool()> &stop) {
            FitOptions stoppable = options;
            stoppable.stop = stop;
            const AutoFit a = fit_auto(*f.plugin, f.info, fitted, &overrides, stoppable, jobs);
            return results_to_json(f.info, options.weighting, {a.best().fit}, {auto_summary(a)}, 1,
                                   provenance);
        });
    }
    if (!arguments.starts && is_result_file(params_json)) arguments.starts = 1;
    const FitOptions options = fit_options(arguments);
    const ParameterSetup setup = parameters_from_text(params_json, "params", f.info, *f.plugin);
    // the parameter file's error names its line, not a point of the arrays
    refuse_start_outside_bounds(setup);
    if (std::optional<InputError> error = check_fittable(fitted, setup, options.weighting))
        throw unfittable(*error);
    return interruptible([&](const std::function<bool()> &stop) {
        FitOptions stoppable = options;
        stoppable.stop = stop;
        const FitResult result = fit_spectrum(*f.plugin, f.info, fitted, setup, stoppable);
        return results_to_json(f.info, options.weighting, {result}, {}, 1, provenance);
    });
}

// `zavo guess`: the start values of the model the estimates suggest, as the
// text of the parameter file --save-start writes.
std::string guess(const Function &f, const py::object &frequency, const py::object &e1,
                  const py::object &e2, const std::string &params_json) {
    const ParameterOverrides overrides =
        parameter_overrides_from_text(params_json, "params", f.info, *f.plugin);
    refuse_start_outside_bounds(overrides.setup);
    const Spectrum spectrum = spectrum_of(frequency, e1, e2, "");
    return interruptible([&](const std::function<bool()> &stop) {
        const SpectrumEstimates estimates = estimate_spectrum(spectrum, stop);
        const ModelElements elements =
            as_parameter_file_says(f.info, &overrides, estimated_model(f.info, estimates));
        return parameter_file_text(
            f.info, start_from_estimates(f.info, spectrum, estimates, elements, &overrides));
    });
}

// The program's report of a fit entry.
std::string entry_report(const Function &f, const std::string &entry_json) {
    const zavo_python::EntryFit e = zavo_python::entry_fit(entry_json, f.info);
    return fit_report(f.info, e.start, e.fit);
}

// The model elements the plug-in exports besides its entry points, as
// NumPy-vectorised functions returning complex128 (elementwise.h).  Each
// holds the plug-in, so that the library stays loaded while the function
// lives.
template <typename... Args>
py::cpp_function element(const std::shared_ptr<const Plugin> &plugin, const char *symbol) {
    using Fn = zavo_complex(ZAVO_CALL *)(Args...);
    void *p = plugin->symbol(symbol);
    if (p == nullptr) throw HostError(plugin->path() + ": the plug-in exports no " + symbol);
    const Fn fn = reinterpret_cast<Fn>(p);
    // the arguments counted and made float64 here, so that what does not
    // fit is said as Python and NumPy say it
    const std::string name = symbol;
    return py::cpp_function([plugin, fn, name](const py::args &args) {
        constexpr std::size_t count = sizeof...(Args);
        if (args.size() != count)
            throw py::type_error(name + "() takes " + std::to_string(count) +
                                 " positional arguments but " + std::to_string(args.size()) +
                                 (args.size() == 1 ? " was given" : " were given"));
        std::array<Array, count> converted;
        for (std::size_t k = 0; k < count; ++k)
            converted[k] = real_array(args[k], "argument " + std::to_string(k + 1));
        return zavo_python::elementwise(fn, converted, std::make_index_sequence<count>());
    });
}

}  // namespace

PYBIND11_MODULE(_zavo, m) {
    m.doc() = "The reference host's plug-in loader and fit engine";
    m.attr("__version__") = ZAVO_VERSION;
    // bad input and failing plug-ins, with the host's own messages
    static py::exception<HostError> error(m, "Error", PyExc_RuntimeError);
    // a message naming a file whose name is not UTF-8 (Linux allows any
    // bytes) has U+FFFD for each byte that is not, instead of being lost to
    // the conversion to str; a file the system would not let the host read
    // or create is the OSError of its errno as well (zavo/_errors.py)
    py::register_exception_translator([](std::exception_ptr raised) {
        const auto message_of = [](const HostError &e) { return decoded(e.what()); };
        try {
            if (raised) std::rethrow_exception(raised);
        } catch (const FileError &e) {
            const py::object made =
                py::module_::import("zavo._errors")
                    .attr("file_error")(e.error_number(), message_of(e), py::bytes(e.path()));
            PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(made.ptr())), made.ptr());
        } catch (const HostError &e) {
            PyErr_SetObject(error.ptr(), message_of(e).ptr());
        }
    });

    // both classes before any method, so that signatures name each by its Python name
    py::class_<Plugin, std::shared_ptr<Plugin>> plugin_class(
        m, "Plugin",
        "A loaded plug-in: Plugin() the one default_plugin_path() names, Plugin(path) any "
        "(str or os.PathLike); it pickles as its file's absolute path.");
    py::class_<Function> function_class(
        m, "Function",
        "A function of a plug-in, from Plugin.function(index_or_name) or Plugin.functions; it "
        "keeps its plug-in loaded and pickles as the plug-in's path and its index.");

    plugin_class.def(py::init(&load), py::arg("path") = py::none())
        .def_property_readonly("path", &Plugin::path, "the path it was loaded from, as given")
        .def_property_readonly("package_name", &Plugin::package_name,
                               "the package name the plug-in reports")
        .def_property_readonly("functions_count", &Plugin::functions_count,
                               "how many functions it offers")
        .def(
            "function",
            [](const std::shared_ptr<Plugin> &p, const py::object &index_or_name) {
                // an index (Python's or NumPy's integers, not a bool) or a name
                const bool is_index = !py::isinstance<py::bool_>(index_or_name) &&
                                      PyIndex_Check(index_or_name.ptr()) != 0;
                if (!is_index && !py::isinstance<py::str>(index_or_name))
                    throw py::type_error(
                        "index_or_name must be an integer index or a str name, not " +
                        std::string(py::str(py::type::of(index_or_name).attr("__name__"))));
                return function_of(p, py::str(is_index ? py::int_(index_or_name) : index_or_name));
            },
            py::arg("index_or_name"),
            "The function of that index (an integer, or its digits) or name")
        .def_property_readonly(
            "functions",
            [](const std::shared_ptr<Plugin> &p) {
                std::vector<Function> all;
                for (int32_t i = 0; i < p->functions_count(); ++i)
                    all.push_back(function_of(p, std::to_string(i)));
                return all;
            },
            "its functions in index order")
        .def("_element",
             [](const std::shared_ptr<Plugin> &p, const std::string &name) -> py::object {
                 if (name == "eps_havneg")
                     return element<double, double, double, double, double>(p, "eps_havneg");
                 if (name == "rho_drc")
                     return element<double, double, double, double, double>(p, "rho_drc");
                 if (name == "sigma_bulk")
                     return element<double, double, double, double>(p, "sigma_bulk");
                 if (name == "eps_dyre") return element<double, double, double>(p, "eps_dyre");
                 throw py::value_error("no model element '" + name + "'");
             })
        .def("__repr__",
             [](const Plugin &p) {
                 const int32_t n = p.functions_count();
                 return "<zavo.Plugin '" + p.package_name() + "' of " + p.path() + ", " +
                        std::to_string(n) + (n == 1 ? " function>" : " functions>");
             })
        .def(py::pickle([](const Plugin &p) { return py::make_tuple(p.file()); },
                        [](const py::tuple &t) {
                            return load(std::filesystem::path(t[0].cast<std::string>()));
                        }));

    function_class
        .def_property_readonly(
            "plugin", [](const Function &f) { return std::const_pointer_cast<Plugin>(f.plugin); },
            "the Plugin it belongs to")
        .def_property_readonly(
            "index", [](const Function &f) { return f.info.index; }, "its index in the plug-in")
        .def_property_readonly(
            "name", [](const Function &f) { return f.info.name; },
            "its name, as `zavo list` gives it")
        .def_property_readonly(
            "description", [](const Function &f) { return f.info.description; },
            "the descriptor's description")
        .def_property_readonly(
            "category", [](const Function &f) { return f.info.category; },
            "the descriptor's category")
        .def_property_readonly(
            "version", [](const Function &f) { return f.info.version; },
            "the function's version, as a result entry records it")
        .def_property_readonly("parameter_names", each_parameter(&ParameterInfo::name),
                               "the parameters' names in catalogue order, UTF-8 as the "
                               "descriptor gives them (e.g. 'αdrc1')")
        .def_property_readonly("ascii_names", each_parameter(&ParameterInfo::ascii),
                               "the parameters' ASCII spellings in catalogue order (e.g. "
                               "'alphadrc1'), accepted wherever a name is")
        .def_property_readonly("parameter_descriptions",
                               each_parameter(&ParameterInfo::description),
                               "the parameters' descriptions in catalogue order")
        .def_property_readonly("flags", each_parameter(&ParameterInfo::flag),
                               "the descriptor's flag of each parameter")
        .def_property_readonly("defaults", each_parameter(&ParameterInfo::default_value),
                               "the parameters' default values in catalogue order: the value "
                               "of each one a parameter file does not name")
        .def(
            "parameter_vector",
            [](const Function &f, const py::object &params) {
                const std::vector<double> v = parameter_vector(f, params);
                return Array(static_cast<py::ssize_t>(v.size()), v.data());
            },
            py::arg("params") = py::none(),
            "The parameter values in catalogue order as a float64 array, `params` taken as "
            "evaluate takes it")
        .def("evaluate", &evaluate_arrays, py::arg("freq"), py::arg("params") = py::none(),
             "(e1, e2): eps' and eps'' at the frequencies `freq` (Hz), float64 arrays in its "
             "shape; `params` a sequence in catalogue order or a dict name -> value, the others "
             "at their defaults, or a result entry (zavo.fit's), its fitted values")
        .def("__repr__",
             [](const Function &f) {
                 return "<zavo.Function " + std::to_string(f.info.index) + " '" + f.info.name +
                        "' of " + f.plugin->path() + ">";
             })
        .def(py::pickle(
            [](const Function &f) { return py::make_tuple(f.plugin->file(), f.info.index); },
            [](const py::tuple &t) {
                return function_of(load(std::filesystem::path(t[0].cast<std::string>())),
                                   std::to_string(t[1].cast<uint32_t>()));
            }));

    m.def(
        "_fit",
        [](const Function &f, const py::object &freq, const py::object &e1, const py::object &e2,
           const std::string &params_json, const std::string &weight, int max_iterations,
           std::optional<int> starts, std::optional<int> threads, const std::string &differences,
           const std::string &loss, double loss_scale, const std::string &name, double fmin,
           double fmax, bool automatic, const std::vector<std::string> &command_line) {
            return fit(f, freq, e1, e2, params_json,
                       {weight, max_iterations, starts, threads, differences, loss, loss_scale},
                       name, FitWindow{fmin, fmax}, automatic, command_line);
        },
        py::arg("function"), py::arg("freq"), py::arg("e1"), py::arg("e2"), py::arg("params_json"),
        py::arg("weight"), py::arg("max_iterations"), py::arg("starts"), py::arg("threads"),
        py::arg("differences"), py::arg("loss"), py::arg("loss_scale"), py::arg("name"),
        py::arg("fmin"), py::arg("fmax"), py::arg("automatic"), py::arg("command_line"));
    m.def("_guess", &guess, py::arg("function"), py::arg("freq"), py::arg("e1"), py::arg("e2"),
          py::arg("params_json"));
    m.def("_report", &entry_report, py::arg("function"), py::arg("entry_json"));
    m.def("_read_result_file", &read_result_file, py::arg("path"));
    m.def(
        "_read_parameter_file",
        [](const std::string &path) { return checked_parameter_file(read_whole_file(path), path); },
        py::arg("path"));
    m.def(
        "_write_result_file",
        [](const std::string &path, const std::string &text, int stacklevel) {
            if (!is_result_file(text)) throw py::value_error("not a result file");
            write_output(path, host_layout(text), stacklevel);
        },
        py::arg("path"), py::arg("text"), py::arg("stacklevel"));
    m.def(
        "_write_parameter_file",
        [](const std::string &path, const std::string &text, int stacklevel) {
            write_output(path, host_layout(checked_parameter_file(text, "params")), stacklevel);
        },
        py::arg("path"), py::arg("text"), py::arg("stacklevel"));
    m.def("read_spectrum", &read_spectrum_file, py::arg("path"), py::arg("columns") = py::none(),
          py::arg("sigma_si") = false,
          "A data file read as `zavo fit` reads it: (freq, e1, e2) as NumPy arrays.");
    static const std::string search = "The plug-in zavo.Plugin() loads: " + plugin_search();
    m.def("default_plugin_path", &default_plugin_path, search.c_str());
}
