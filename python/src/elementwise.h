// A model element the plug-in exports, over NumPy arrays: the arguments
// broadcast as NumPy broadcasts them, the element called at each point in C
// order with the GIL released, as every evaluation runs; the values
// complex128 in the broadcast shape, or a Python complex where every
// argument is a scalar.
#pragma once

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "real_array.h"
#include "zavo.h"

namespace zavo_python {

namespace py = pybind11;

template <typename Fn, std::size_t... I>
py::object elementwise(Fn fn, const std::array<Array, sizeof...(I)> &args,
                       std::index_sequence<I...>) {
    constexpr std::size_t count = sizeof...(I);
    // views of the arguments in one shape: a broadcast axis has stride 0
    const py::tuple views = py::module_::import("numpy").attr("broadcast_arrays")(args[I]...);
    const py::array first = views[0];
    const py::ssize_t ndim = first.ndim();
    const std::vector<py::ssize_t> shape(first.shape(), first.shape() + ndim);
    std::array<const char *, count> base;
    std::array<std::vector<py::ssize_t>, count> strides;
    for (std::size_t q = 0; q < count; ++q) {
        const py::array view = views[q];
        base[q] = static_cast<const char *>(view.data());
        strides[q].assign(view.strides(), view.strides() + ndim);
    }
    py::array_t<std::complex<double>> out(shape);
    std::complex<double> *values = out.mutable_data();
    const py::ssize_t size = out.size();
    {
        py::gil_scoped_release unlocked;
        std::vector<py::ssize_t> index(shape.size());
        std::array<py::ssize_t, count> offset{};
        for (py::ssize_t k = 0; k < size; ++k) {
            const zavo_complex z = fn(*reinterpret_cast<const double *>(base[I] + offset[I])...);
            values[k] = std::complex<double>(__real__ z, __imag__ z);
            // the next point in C order: the last axis first, an axis at its
            // end back to 0 and the one before it on
            for (py::ssize_t d = ndim - 1; d >= 0; --d) {
                const auto axis = static_cast<std::size_t>(d);
                for (std::size_t q = 0; q < count; ++q) offset[q] += strides[q][axis];
                if (++index[axis] < shape[axis]) break;
                for (std::size_t q = 0; q < count; ++q) offset[q] -= strides[q][axis] * shape[axis];
                index[axis] = 0;
            }
        }
    }
    if (ndim == 0) return py::cast(values[0]);
    return std::move(out);
}

}  // namespace zavo_python
