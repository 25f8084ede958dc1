"""The plug-in's structures of include/zavo.h as ctypes lays them out, for the
tests and the benchmarks that call the library directly."""

import ctypes


class FitFunctionInfo(ctypes.Structure):
    # the platform's own alignment places the pointers, as the C compiler does
    _fields_ = [("reserved_0", ctypes.c_uint8 * 4), ("index", ctypes.c_uint32),
                ("name", ctypes.c_char_p), ("display_name", ctypes.c_char_p),
                ("description", ctypes.c_char_p), ("category", ctypes.c_char_p),
                ("reserved_24", ctypes.c_uint8 * 4), ("x_dimension", ctypes.c_int32),
                ("y_dimension", ctypes.c_int32), ("parameter_count", ctypes.c_int32),
                ("parameter_names", ctypes.POINTER(ctypes.c_char_p)),
                ("parameter_descriptions", ctypes.POINTER(ctypes.c_char_p)),
                ("parameter_flags", ctypes.POINTER(ctypes.c_int32)),
                ("parameter_defaults", ctypes.POINTER(ctypes.c_double)),
                ("reserved_56", ctypes.c_uint8 * 48), ("version", ctypes.c_char_p)]


class FitCalculation(ctypes.Structure):
    # the platform's own alignment places the pointers, as the C compiler does
    _fields_ = [("reserved_0", ctypes.c_uint8 * 4), ("index", ctypes.c_uint32),
                ("reserved_8", ctypes.c_uint8 * 12), ("point_count", ctypes.c_int32),
                ("reserved_24", ctypes.c_uint8 * 4), ("x_values", ctypes.POINTER(ctypes.c_double)),
                ("reserved_32", ctypes.c_uint8 * 4), ("y_values", ctypes.POINTER(ctypes.c_double)),
                ("reserved_40", ctypes.c_uint8 * 4), ("parameters", ctypes.POINTER(ctypes.c_double))]
