// Frequencies, eps', eps'' and the elements' arguments as float64 arrays in
// C order.  NumPy converts most inputs faithfully (lists, tuples, integers,
// float32, big-endian, strided or Fortran-order arrays, copies where it must),
// but three kinds of value it would turn into doubles that mean something
// else are refused: complex values (the cast keeps the real part, with only a
// ComplexWarning, so eps' - j eps'' given as e1 would fit eps' alone), and
// datetime64 and timedelta64 values (the cast gives their count of units).
// None, which NumPy casts to NaN, is no array either.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

namespace zavo_python {

namespace py = pybind11;

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Refuses `values` (named `what` in the message) where its conversion to
// float64 would not keep what the numbers mean.
inline void check_real(const py::handle &values, const std::string &what) {
    if (values.is_none()) throw py::type_error(what + ": expected an array of numbers, not None");
    const py::array a = py::module_::import("numpy").attr("asarray")(values);
    switch (a.dtype().kind()) {
        case 'c':
            throw py::type_error(what +
                                 ": complex values where real numbers are expected (as float64 "
                                 "they would lose their imaginary parts)");
        case 'M':
        case 'm':
            throw py::type_error(what + ": " + std::string(py::str(a.dtype())) +
                                 " values are not numbers (as float64 they would be counts of "
                                 "their unit)");
        default: break;
    }
}

// `values` as float64 in C order, or the error NumPy gives for values that
// are no numbers (a ragged list, text that does not parse).
inline Array real_array(const py::handle &values, const std::string &what) {
    check_real(values, what);
    Array a = Array::ensure(values);
    if (!a) {
        // NumPy's own message says why
        py::module_::import("numpy").attr("asarray")(values, "float64");
        throw py::type_error(what + ": expected an array of numbers");
    }
    return a;
}

}  // namespace zavo_python
